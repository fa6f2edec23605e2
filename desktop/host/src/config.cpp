/*
 * Converts the configuration records between C++ and JSON and supplies their derived forms,
 * without touching the disk. The writers nest: the whole configuration calls the printing writer,
 * which calls the printer writer. Both the public to_json functions and config_file_text go
 * through them, so command answers and the stored file share one layout. Reading and writing never
 * normalize the printing settings; that is a separate step for the caller.
 */
#include "config.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace config {

// ---- records ------------------------------------------------------------------------------------

std::string DesktopConfig::resolved_backend_origin() const {
  // Trimming serves only the blank test: a stored "  " falls back to the default, while an origin
  // with spaces around it is returned with them.
  if (backend_origin && !trim_white_space(*backend_origin).empty()) return *backend_origin;
  return std::string(DEFAULT_BACKEND_ORIGIN);
}

DesktopConfigView DesktopConfig::to_view() const { return {resolved_backend_origin(), printing}; }

DesktopPrintingConfig DesktopPrintingConfig::normalized() && {
  for (auto& printer : printers) {
    auto& ids = printer.supported_label_profile_ids;
    // Ids are tested but not trimmed, so " a" and "a" remain two different ids.
    std::erase_if(ids, [](const std::string& id) { return trim_white_space(id).empty(); });
    // std::unique drops only neighbouring duplicates, so the sort has to come first: ["b", " ",
    // "a", "b"] becomes ["a", "b", "b"] and then ["a", "b"].
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Only a list without elements goes; one that holds a single empty string stays.
    std::erase_if(printer.print_options_by_label_profile,
                  [](const auto& entry) { return entry.second.empty(); });
  }
  return std::move(*this);
}

DesktopPrintingConfig DesktopPrintingConfig::normalized() const& {
  // The copy must be a temporary to select the && overload. Called on a named copy, normalized()
  // would pick this overload again and recurse without end.
  return DesktopPrintingConfig(*this).normalized();
}

// ---- reading ------------------------------------------------------------------------------------

json_reader::Result<DesktopPrinterConfig> read_json(json_reader::Value value,
                                                    json_reader::Tag<DesktopPrinterConfig>) {
  // The three identifying strings are required, and the lists and maps are not. No result is
  // tested per member; finish hands back either the record or the error.
  json_reader::Record record(value, "struct DesktopPrinterConfig");
  DesktopPrinterConfig out;
  record.required("external_id", out.external_id);
  record.required("name", out.name);
  record.required("system_name", out.system_name);
  record.optional("supported_label_profile_ids", out.supported_label_profile_ids);
  record.optional("print_options", out.print_options);
  record.optional("print_options_by_label_profile", out.print_options_by_label_profile);
  record.optional("capabilities", out.capabilities);
  return record.finish(std::move(out));
}

json_reader::Result<DesktopPrintingConfig> read_json(json_reader::Value value,
                                                     json_reader::Tag<DesktopPrintingConfig>) {
  json_reader::Record record(value, "struct DesktopPrintingConfig");
  DesktopPrintingConfig out;
  record.optional("printers", out.printers);
  return record.finish(std::move(out));
}

json_reader::Result<DesktopConfig> read_json(json_reader::Value value, json_reader::Tag<DesktopConfig>) {
  json_reader::Record record(value, "struct DesktopConfig");
  DesktopConfig out;
  record.optional("backend_origin", out.backend_origin);
  record.optional("printing", out.printing);
  return record.finish(std::move(out));
}

std::expected<DesktopPrintingConfig, std::string> read_desktop_printing_config(
    const nlohmann::json& value, std::span<const nlohmann::json::json_pointer> repeated) {
  return json_reader::from_json<DesktopPrintingConfig>(value, repeated);
}

// ---- writing ------------------------------------------------------------------------------------
// Records keep their member order; maps are std::maps, so their keys come out in byte order.

namespace {

using Ordered = nlohmann::ordered_json;

Ordered ordered(const DesktopPrinterConfig& printer) {
  Ordered by_profile = Ordered::object();
  for (const auto& [profile, options] : printer.print_options_by_label_profile) by_profile[profile] = options;
  Ordered capabilities = Ordered::object();
  // Each value is converted from nlohmann::json, which sorts object keys, so objects nested in a
  // capability also come out in key order and not in the order they were typed.
  for (const auto& [name, value] : printer.capabilities) capabilities[name] = Ordered(value);
  // ordered_json writes members in the order they are inserted, so rearranging these assignments
  // changes the file's layout.
  Ordered out = Ordered::object();
  out["external_id"] = printer.external_id;
  out["name"] = printer.name;
  out["system_name"] = printer.system_name;
  out["supported_label_profile_ids"] = printer.supported_label_profile_ids;
  out["print_options"] = printer.print_options;
  out["print_options_by_label_profile"] = std::move(by_profile);
  out["capabilities"] = std::move(capabilities);
  return out;
}

Ordered ordered(const DesktopPrintingConfig& printing) {
  Ordered printers = Ordered::array();
  // With no printers the loop adds nothing and the member is written as [].
  for (const auto& printer : printing.printers) printers.push_back(ordered(printer));
  Ordered out = Ordered::object();
  out["printers"] = std::move(printers);
  return out;
}

Ordered ordered(const DesktopConfig& config) {
  Ordered out = Ordered::object();
  // An absent origin is written as null, not left out, so the file after reset_backend_origin
  // still has the member.
  out["backend_origin"] = config.backend_origin ? Ordered(*config.backend_origin) : Ordered(nullptr);
  out["printing"] = ordered(config.printing);
  return out;
}

}  // namespace

nlohmann::ordered_json to_json(const DesktopPrinterConfig& printer) { return ordered(printer); }
nlohmann::ordered_json to_json(const DesktopPrintingConfig& printing) { return ordered(printing); }
nlohmann::ordered_json to_json(const DesktopConfig& config) { return ordered(config); }

// Unlike the stored record, a view has its origin already resolved, so this member is a string and
// never null.
nlohmann::ordered_json to_json(const DesktopConfigView& view) {
  Ordered out = Ordered::object();
  out["backend_origin"] = view.backend_origin;
  out["printing"] = ordered(view.printing);
  return out;
}

// Checks depth and encoding only; write_config compares the finished text with the size limit.
std::expected<std::string, std::string> config_file_text(const DesktopConfig& config) {
  const Ordered value = ordered(config);
  // A text the reader would refuse is never written: every later read would fail.
  if (auto too_deep = json_reader::check_depth(value)) return std::unexpected(std::move(too_deep->message));
  try {
    return value.dump(2);
  } catch (const nlohmann::json::exception& e) {
    // e.g. a string that is not valid UTF-8; the message without the library's "[json.exception…] ".
    std::string_view what = e.what();
    // Cuts after the first "] ", so "[json.exception.type_error.316] invalid UTF-8 byte" becomes
    // "invalid UTF-8 byte". A message without that mark is kept whole.
    if (const auto bracket = what.find("] "); bracket != std::string_view::npos)
      what.remove_prefix(bracket + 2);
    // Copied into a string because the view points into the exception, which is gone once the
    // handler ends.
    return std::unexpected(std::string(what));
  }
}

}  // namespace config
