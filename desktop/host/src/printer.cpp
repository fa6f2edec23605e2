#include "printer.h"

namespace printer {

nlohmann::json to_json(const SystemPrinter& printer) { return {{"system_name", printer.system_name}}; }

std::expected<DesktopLabelPrintRequest, std::string> read_desktop_label_print_request(const nlohmann::json&) {
  return std::unexpected(std::string("Reading label print requests is not available yet."));
}

asio::awaitable<std::expected<std::vector<SystemPrinter>, std::string>> list_system_printers() {
  co_return std::unexpected(std::string("Listing system printers is not available yet."));
}

std::expected<config::DesktopConfigView, std::string> get_desktop_printing_config(const AppHandle&) {
  return std::unexpected(std::string("The printing configuration is not available yet."));
}

std::expected<config::DesktopConfigView, std::string> save_desktop_printing_config(
    const AppHandle&, config::DesktopPrintingConfig) {
  return std::unexpected(std::string("Saving the printing configuration is not available yet."));
}

asio::awaitable<std::expected<void, std::string>> print_desktop_label_pdf(const AppHandle&,
                                                                          DesktopLabelPrintRequest) {
  co_return std::unexpected(std::string("Label printing is not available yet."));
}

}  // namespace printer
