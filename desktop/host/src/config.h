#pragma once
// config.json: the user's backend origin and printing settings, read afresh by every operation that
// needs them and rewritten whole (atomically) on every change; and the backend-origin rule.
#include "app_handle.h"

#include <build_settings.h>
#include <support/json_reader.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace url {
class Url;
}

namespace config {

// The service's default API origin, a build setting.
inline constexpr std::string_view DEFAULT_BACKEND_ORIGIN = TROVENA_SETTING_DEFAULT_BACKEND_ORIGIN;
// The local web development server; an origin on it is rewritten to the local backend.
inline constexpr std::uint16_t LOCAL_FRONTEND_DEV_PORT = 3810;
inline constexpr std::uint16_t LOCAL_BACKEND_PORT = 3800;

inline constexpr std::string_view CONFIG_FILE_NAME = "config.json";
// Far above what any set of printers needs; a larger file is refused rather than read, and never
// written.
inline constexpr std::size_t CONFIG_FILE_SIZE_LIMIT = 1024 * 1024;
// The longest backend-server entry accepted, in characters once trimmed: any real origin is far
// shorter.
inline constexpr std::size_t MAX_ORIGIN_ENTRY_LENGTH = 2048;

// One configured label printer. Members in the order they are written.
struct DesktopPrinterConfig {
  std::string external_id = {};
  std::string name = {};
  std::string system_name = {};
  std::vector<std::string> supported_label_profile_ids = {};
  std::vector<std::string> print_options = {};
  std::map<std::string, std::vector<std::string>> print_options_by_label_profile = {};  // byte order of keys
  std::map<std::string, nlohmann::json> capabilities = {};                              // values as parsed

  bool operator==(const DesktopPrinterConfig&) const = default;
};

struct DesktopPrintingConfig {
  std::vector<DesktopPrinterConfig> printers = {};

  // Per printer: blank label-profile ids dropped, the rest sorted by bytes and de-duplicated; profile
  // option lists that are empty removed. Everything else is kept as it is.
  DesktopPrintingConfig normalized() &&;
  DesktopPrintingConfig normalized() const&;

  bool operator==(const DesktopPrintingConfig&) const = default;
};

// What the printing-configuration commands return.
struct DesktopConfigView {
  std::string backend_origin = {};  // resolved, never empty
  DesktopPrintingConfig printing = {};

  bool operator==(const DesktopConfigView&) const = default;
};

// The whole file.
struct DesktopConfig {
  std::optional<std::string> backend_origin = {};
  DesktopPrintingConfig printing = {};

  // The stored origin as stored, unless it is absent or blank: then DEFAULT_BACKEND_ORIGIN.
  std::string resolved_backend_origin() const;
  DesktopConfigView to_view() const;

  bool operator==(const DesktopConfig&) const = default;
};

// ---- reading and writing the records ------------------------------------------------------------

json_reader::Result<DesktopPrinterConfig> read_json(json_reader::Value value,
                                                    json_reader::Tag<DesktopPrinterConfig>);
json_reader::Result<DesktopPrintingConfig> read_json(json_reader::Value value,
                                                     json_reader::Tag<DesktopPrintingConfig>);
json_reader::Result<DesktopConfig> read_json(json_reader::Value value, json_reader::Tag<DesktopConfig>);

// A printing configuration passed as a command argument; the error is the reader's message.
// `repeated`: members its text gave more than once (pointers into `value`).
std::expected<DesktopPrintingConfig, std::string> read_desktop_printing_config(
    const nlohmann::json& value, std::span<const nlohmann::json::json_pointer> repeated = {});

// Members in the records' order (as the file has them); map keys in byte order.
nlohmann::ordered_json to_json(const DesktopPrinterConfig& printer);
nlohmann::ordered_json to_json(const DesktopPrintingConfig& printing);
nlohmann::ordered_json to_json(const DesktopConfig& config);
nlohmann::ordered_json to_json(const DesktopConfigView& view);

// The file's text: two-space indent, members in record order, map keys in byte order, no final newline.
// A configuration nested deeper than the reader reads is refused with the reader's message.
std::expected<std::string, std::string> config_file_text(const DesktopConfig& config);

// ---- the file -----------------------------------------------------------------------------------

// config.json in the application configuration directory; nothing is created.
std::expected<std::filesystem::path, std::string> config_path(const AppHandle& app);

// The defaults when the file (or its metadata) cannot be found; the system's text when it cannot be
// read; the reader's message with " at line {} column {}" when it does not parse. Anything but a
// regular file (a named pipe, a device, a directory) and a file above CONFIG_FILE_SIZE_LIMIT are
// refused with a message naming the path, without waiting on them.
std::expected<DesktopConfig, std::string> read_config(const std::filesystem::path& path);

// The two halves of read_config, for a reader that reads the file every time but need not parse the
// same text twice: the file's text (nullopt when it or its metadata cannot be found, meaning the
// defaults), and the record that a text holds.
std::expected<std::optional<std::string>, std::string> read_config_text(const std::filesystem::path& path);
std::expected<DesktopConfig, std::string> parse_config_text(std::string_view text);

// read_config_text for a reader that reads the file on every use, such as the gateway for every
// request: the path is looked up and the text read from the start each time, so an edit in place, a
// replaced, removed or retargeted file and a change of its permissions are all seen by the next read.
// What it saves is the opening and closing: the file stays open while the path names the same file
// with the same metadata (a write in place changes its change time, and so opens it again). Safe from
// any thread.
class ConfigFileReader {
 public:
  explicit ConfigFileReader(std::filesystem::path path);
  ConfigFileReader(const ConfigFileReader&) = delete;
  ConfigFileReader& operator=(const ConfigFileReader&) = delete;

  std::expected<std::optional<std::string>, std::string> read_text();

 private:
  struct OpenFile {
    int fd = -1;
    struct stat metadata {};  // as fstat saw it when it was opened
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();
  };

  const std::filesystem::path path_;
  std::mutex mutex_;
  std::shared_ptr<const OpenFile> open_;  // kept alive by a read under way when it is replaced
};

// Creates the missing folders and replaces the file atomically: a crash or a full disk leaves either
// the old text or the new one, never a partial file. A text that read_config would refuse (nested too
// deep, larger than CONFIG_FILE_SIZE_LIMIT) is refused with its message, and the file is left as it
// was.
std::expected<void, std::string> write_config(const std::filesystem::path& path, const DesktopConfig& config);

// ---- the backend-origin rule --------------------------------------------------------------------

// The user's entry reduced to "scheme://host[:port]", or one of the fixed messages (an entry longer
// than MAX_ORIGIN_ENTRY_LENGTH among them).
std::expected<std::string, std::string> normalize_origin(std::string_view entry);

// An explicit port 3810 on localhost, 127.0.0.1 or [::1].
bool is_local_frontend_dev_origin(const url::Url& url);

// Leading and trailing Unicode White_Space removed (bytes that are not valid UTF-8 are kept).
std::string_view trim_white_space(std::string_view text);

// ---- the three origin commands ------------------------------------------------------------------

std::expected<std::string, std::string> get_backend_origin(const AppHandle& app);
std::expected<std::string, std::string> set_backend_origin(const AppHandle& app, std::string_view origin);
std::expected<std::string, std::string> reset_backend_origin(const AppHandle& app);

}  // namespace config
