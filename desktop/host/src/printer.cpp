// The printing commands: the printing configuration, and the print of one label from the request to
// the tracked job.
#include "printer.h"

#include <support/base64.h>

#include <algorithm>

namespace printer {

nlohmann::json to_json(const SystemPrinter& printer) { return {{"system_name", printer.system_name}}; }

// The unnamed Tag argument carries no data used here; its type selects this overload.
json_reader::Result<DesktopLabelPrintRequest> read_json(json_reader::Value value,
                                                        json_reader::Tag<DesktopLabelPrintRequest>) {
  json_reader::Record record(value, "struct DesktopLabelPrintRequest");
  DesktopLabelPrintRequest out;
  record.required("printer_external_id", out.printer_external_id);
  record.required("label_profile_id", out.label_profile_id);
  record.required("payload_base64", out.payload_base64);
  // Left empty when not given; print_desktop_label_pdf() supplies the default.
  record.optional("copies", out.copies);
  return record.finish(std::move(out));
}

std::expected<DesktopLabelPrintRequest, std::string> read_desktop_label_print_request(
    const nlohmann::json& value, std::span<const nlohmann::json::json_pointer> repeated) {
  return json_reader::from_json<DesktopLabelPrintRequest>(value, repeated);
}

// Either step may fail, and its error text is passed on unchanged.
std::expected<config::DesktopConfigView, std::string> get_desktop_printing_config(const AppHandle& app) {
  const auto path = config::config_path(app);
  if (!path) return std::unexpected(path.error());
  const auto stored = config::read_config(*path);
  if (!stored) return std::unexpected(stored.error());
  return stored->to_view();
}

// Reads the file, replaces one part and writes it back. A file that cannot be read therefore stops
// the save instead of being overwritten.
std::expected<config::DesktopConfigView, std::string> save_desktop_printing_config(
    const AppHandle& app, config::DesktopPrintingConfig printing) {
  const auto path = config::config_path(app);
  if (!path) return std::unexpected(path.error());
  auto stored = config::read_config(*path);
  if (!stored) return std::unexpected(stored.error());
  // Normalised before the write, so the returned view shows what was written and not what was
  // passed in.
  stored->printing = std::move(printing).normalized();
  if (auto written = config::write_config(*path, *stored); !written) return std::unexpected(written.error());
  return stored->to_view();
}

// Gives separate errors for an unknown printer and for a profile the printer does not list.
std::expected<config::DesktopPrinterConfig, std::string> configured_desktop_printer(
    const std::vector<config::DesktopPrinterConfig>& printers, std::string_view printer_external_id,
    std::string_view label_profile_id) {
  // Only the first entry with the id is looked at. If two entries share an id and just the second
  // lists the profile, the result is still the profile error.
  const auto printer =
      std::ranges::find(printers, printer_external_id, &config::DesktopPrinterConfig::external_id);
  if (printer == printers.end())
    return std::unexpected(std::string("Configured desktop printer was not found."));
  if (std::ranges::find(printer->supported_label_profile_ids, label_profile_id) ==
      printer->supported_label_profile_ids.end()) {
    return std::unexpected(std::string("Selected label profile is not enabled for this printer."));
  }
  // A copy, so the result stays valid when the caller's list is gone.
  return *printer;
}

// Settles everything that needs the configuration or the payload first, so an unknown printer, a
// profile that is not enabled or bad base64 is refused before any CUPS tool runs. print_pdf() does
// the rest.
asio::awaitable<std::expected<void, std::string>> print_desktop_label_pdf(const AppHandle& app,
                                                                          DesktopLabelPrintRequest request) {
  const auto path = config::config_path(app);
  if (!path) co_return std::unexpected(path.error());
  auto stored = config::read_config(*path);
  if (!stored) co_return std::unexpected(std::move(stored.error()));
  // Blank profile ids and empty per-profile option lists must not count below; the file stays as is.
  const auto printing = std::move(stored->printing).normalized();

  auto printer =
      configured_desktop_printer(printing.printers, request.printer_external_id, request.label_profile_id);
  if (!printer) co_return std::unexpected(std::move(printer.error()));

  // White space around the payload, such as a final line feed, is removed before decoding.
  auto pdf = base64::decode(trim(request.payload_base64));
  if (!pdf) co_return std::unexpected("decode label PDF: " + pdf.error());

  // Only a missing count becomes 1. A given one goes on unchanged, zero and negative numbers
  // included; the lower bound belongs to lp_file_args().
  const std::int64_t copies = request.copies.value_or(1);
  // The arguments are moved into print_pdf(), which takes them by value and so owns them while it
  // is suspended.
  co_return co_await print_pdf(std::move(*printer), std::move(request.label_profile_id), std::move(*pdf),
                               copies);
}

}  // namespace printer
