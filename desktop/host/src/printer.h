#pragma once
// Label printing through CUPS, and the printing-configuration commands.
#include "app_handle.h"
#include "config.h"

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace printer {

struct SystemPrinter {
  std::string system_name;
};

nlohmann::json to_json(const SystemPrinter& printer);

struct DesktopLabelPrintRequest {
  std::string printer_external_id;
  std::string label_profile_id;
  std::string payload_base64;
  std::optional<std::int64_t> copies;  // absent or null: 1
};

// The request of the `request` argument; the error is the reader's message.
std::expected<DesktopLabelPrintRequest, std::string> read_desktop_label_print_request(
    const nlohmann::json& value);

asio::awaitable<std::expected<std::vector<SystemPrinter>, std::string>> list_system_printers();
std::expected<config::DesktopConfigView, std::string> get_desktop_printing_config(const AppHandle& app);
std::expected<config::DesktopConfigView, std::string> save_desktop_printing_config(
    const AppHandle& app, config::DesktopPrintingConfig printing);
asio::awaitable<std::expected<void, std::string>> print_desktop_label_pdf(const AppHandle& app,
                                                                          DesktopLabelPrintRequest request);

}  // namespace printer
