#pragma once
// The self-updater: asks a JSON release feed for a newer build, downloads its package, checks the
// package's minisign signature against the configured public key and only then replaces the
// installed executable, atomically. Any failure leaves the installed build as it was.
//
// Feed: {"version", "notes", "pub_date", "platforms": {"linux-x86_64": {"url", "signature"}}}, where
// `signature` is the base64 of the package's .minisig file.
#include "shell/updater_version.h"
#include "support/minisign.h"

#include <sys/types.h>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell::updater {

// The feed's name for the packages this build installs.
inline constexpr std::string_view TARGET = "linux-x86_64";

// What a feed and a package may weigh; anything larger is refused unread.
inline constexpr std::uint64_t MAX_FEED_BYTES = 64 * 1024;
inline constexpr std::uint64_t MAX_PACKAGE_BYTES = 512ull << 20;
// The whole package download, however slowly it trickles in.
inline constexpr long PACKAGE_TIMEOUT_SECONDS = 30 * 60;

// A signed package names its version in the trusted comment of its signature, as the field
// "version:<semantic version>" among fields separated by blanks or tabs:
//   minisign -S -s release.key -m trovena -t "version:0.12.0 file:trovena"
inline constexpr std::string_view SIGNED_VERSION_FIELD = "version:";

// The refusal where the running executable is the package manager's, or its folder is not the user's.
inline constexpr std::string_view PACKAGE_MANAGER_REFUSAL =
    "installed by the system's package manager: update it there";

// The refusal of a download while another one runs, after "the update to version <version> ".
inline constexpr std::string_view DOWNLOAD_RUNNING_REFUSAL =
    "is already being downloaded and installed: try again when it has finished";

struct Settings {
  std::vector<std::string> endpoints{};  // release feed URLs, asked in this order until one answers
  std::string pubkey{};                  // base64 of the minisign public-key file, or its key line alone
  std::string current_version{};         // the running build's semantic version
  std::filesystem::path install_path{};  // the executable to replace; empty: the running one
  std::uint64_t max_feed_bytes = MAX_FEED_BYTES;
  std::uint64_t max_package_bytes = MAX_PACKAGE_BYTES;
};

// A newer build offered by the feed.
struct Update {
  std::string version{};
  std::string current_version{};
  std::optional<std::string> notes{};
  std::optional<std::string> pub_date{};
  std::string url{};        // the package
  std::string signature{};  // base64 of the package's .minisig text
};

// {version, current_version, notes, pub_date}: what the page sees of an update.
nlohmann::json to_json(const Update& update);

// An updater with its settings read and checked.
struct Updater {
  std::vector<std::string> endpoints{};
  minisign::PublicKey public_key{};
  Version current{};
  std::string current_version{};
  std::filesystem::path install_path{};  // resolved: the running executable when the settings name none
  std::uint64_t max_feed_bytes = MAX_FEED_BYTES;
  std::uint64_t max_package_bytes = MAX_PACKAGE_BYTES;
};

std::expected<Updater, std::string> make_updater(const Settings& settings);

// The path this process was started from, resolved on the first call and kept: once an update has
// been renamed over it, /proc/self/exe names the old, deleted file. A relaunch must start this path.
std::expected<std::filesystem::path, std::string> running_executable();

// Asks the feed. Nothing when it offers no version above the running one; an error when it does but
// the installed executable cannot be replaced here (PACKAGE_MANAGER_REFUSAL).
asio::awaitable<std::expected<std::optional<Update>, std::string>> check(Updater updater);

struct DownloadProgress {
  // Once per received piece of the package: its length, and the length the server announced.
  std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> content_length)> on_chunk{};
  // Once the whole package has arrived, before it is verified and installed.
  std::function<void()> on_finished{};
};

// Downloads the update's package into a temporary file beside `updater.install_path`, verifies it
// (signature, and the version it is signed for) and renames it over the executable. Any failure
// removes the temporary file. One download runs at a time in the process: while one runs, another
// is refused with DOWNLOAD_RUNNING_REFUSAL.
asio::awaitable<std::expected<void, std::string>> download_and_install(Updater updater, Update update,
                                                                       DownloadProgress progress);

// The steps of the above without the network, each blocking.

// Reads a feed's body; nothing when it offers no version above `updater.current`.
std::expected<std::optional<Update>, std::string> read_feed(std::string_view body, const Updater& updater);

// Checks `package` against the base64 .minisig text in `signature`; the verified signature.
std::expected<minisign::Signature, std::string> verify_package(const minisign::PublicKey& key,
                                                               std::string_view signature,
                                                               std::span<const std::uint8_t> package);

// The version a trusted comment names (its SIGNED_VERSION_FIELD), if any.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Refuses a verified signature whose trusted comment names no version, a version other than the one
// `update` offers, or one not newer than the running `update.current_version`.
std::expected<void, std::string> check_signed_version(const minisign::Signature& signature,
                                                      const Update& update);

// Whether `executable` (resolved) lies where the system's package manager installs programs: under
// /usr, but not /usr/local.
bool in_package_manager_prefix(const std::filesystem::path& executable);

// Nothing when the user can replace `executable`; else why not, with PACKAGE_MANAGER_REFUSAL.
std::expected<void, std::string> check_replaceable(const std::filesystem::path& executable);

// A package on its way in: a temporary file beside the executable it is to replace, named
// ".<executable>.update-XXXXXX", removed unless committed. The file is locked (flock) while its
// process holds it, so that one left by a process that ended mid-download can be told apart.
class StagedPackage {
 public:
  // Makes the file beside `target` (symbolic links followed), which must exist as a regular file.
  static std::expected<StagedPackage, std::string> create(const std::filesystem::path& target);
  StagedPackage(StagedPackage&& other) noexcept;
  StagedPackage& operator=(StagedPackage&&) = delete;
  ~StagedPackage();

  std::expected<void, std::string> append(std::span<const std::uint8_t> bytes);
  // The bytes written so far, mapped read-only, for `use` (the signature check).
  std::expected<void, std::string> with_contents(
      const std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>& use);
  // Gives the file the target's mode, flushes it and renames it over the target.
  std::expected<void, std::string> commit();

 private:
  StagedPackage() = default;
  std::expected<void, std::string> fail(const char* step);
  std::filesystem::path installed_;
  std::string temporary_;
  mode_t mode_ = 0;
  int fd_ = -1;
};

// Removes the staged packages beside `executable` (symbolic links followed) that no running process
// holds: those of a download that was cut short by the end of its process. Files of other names, of
// other owners, and of downloads still running are left alone; failures change nothing.
void remove_stale_packages(const std::filesystem::path& executable);

}  // namespace shell::updater
