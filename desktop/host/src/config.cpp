#include "config.h"

namespace config {

namespace {
std::unexpected<std::string> not_yet() {
  return std::unexpected(std::string("The configuration file is not available yet."));
}
}  // namespace

std::string DesktopConfig::resolved_backend_origin() const { return std::string(DEFAULT_BACKEND_ORIGIN); }
DesktopConfigView DesktopConfig::to_view() const { return {resolved_backend_origin(), printing}; }
DesktopPrintingConfig DesktopPrintingConfig::normalized() && { return std::move(*this); }
DesktopPrintingConfig DesktopPrintingConfig::normalized() const& { return *this; }

json_reader::Result<DesktopPrinterConfig> read_json(json_reader::Value value,
                                                    json_reader::Tag<DesktopPrinterConfig>) {
  return std::unexpected(value.error("not available yet"));
}
json_reader::Result<DesktopPrintingConfig> read_json(json_reader::Value value,
                                                     json_reader::Tag<DesktopPrintingConfig>) {
  return std::unexpected(value.error("not available yet"));
}
json_reader::Result<DesktopConfig> read_json(json_reader::Value value, json_reader::Tag<DesktopConfig>) {
  return std::unexpected(value.error("not available yet"));
}
std::expected<DesktopPrintingConfig, std::string> read_desktop_printing_config(const nlohmann::json&) {
  return not_yet();
}
nlohmann::json to_json(const DesktopPrinterConfig&) { return nullptr; }
nlohmann::json to_json(const DesktopPrintingConfig&) { return nullptr; }
nlohmann::json to_json(const DesktopConfig&) { return nullptr; }
nlohmann::json to_json(const DesktopConfigView&) { return nullptr; }
std::expected<std::string, std::string> config_file_text(const DesktopConfig&) { return not_yet(); }
std::expected<std::filesystem::path, std::string> config_path(const AppHandle&) { return not_yet(); }
std::expected<DesktopConfig, std::string> read_config(const std::filesystem::path&) { return not_yet(); }
std::expected<void, std::string> write_config(const std::filesystem::path&, const DesktopConfig&) {
  return not_yet();
}
std::expected<std::string, std::string> normalize_origin(std::string_view) { return not_yet(); }
bool is_local_frontend_dev_origin(const url::Url&) { return false; }
std::string_view trim_white_space(std::string_view text) { return text; }
std::expected<std::string, std::string> get_backend_origin(const AppHandle&) { return not_yet(); }
std::expected<std::string, std::string> set_backend_origin(const AppHandle&, std::string_view) {
  return not_yet();
}
std::expected<std::string, std::string> reset_backend_origin(const AppHandle&) { return not_yet(); }

}  // namespace config
