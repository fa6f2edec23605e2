#pragma once
// The self-updater: asks a JSON release feed for a newer build, downloads its package, checks the
// package's minisign signature against the configured public key and only then replaces the
// installed executable, atomically. Any failure leaves the installed build as it was.
//
// Feed: {"version", "notes", "pub_date", "platforms": {"linux-x86_64": {"url", "signature"}}}, where
// `signature` is the base64 of the package's .minisig file.
#include "shell/updater_version.h"
#include "support/minisign.h"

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

struct Settings {
  std::vector<std::string> endpoints{};  // release feed URLs, asked in this order until one answers
  std::string pubkey{};                  // base64 of the minisign public-key file, or its key line alone
  std::string current_version{};         // the running build's semantic version
  std::filesystem::path install_path{};  // the executable to replace; empty: the running one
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
};

std::expected<Updater, std::string> make_updater(const Settings& settings);

// The path this process was started from, resolved on the first call and kept: once an update has
// been renamed over it, /proc/self/exe names the old, deleted file. A relaunch must start this path.
std::expected<std::filesystem::path, std::string> running_executable();

// Asks the feed. Nothing when it offers no version above the running one.
asio::awaitable<std::expected<std::optional<Update>, std::string>> check(Updater updater);

struct DownloadProgress {
  // Once per received piece of the package: its length, and the length the server announced.
  std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> content_length)> on_chunk{};
  // Once the whole package has arrived, before it is verified and installed.
  std::function<void()> on_finished{};
};

// Downloads the update's package, verifies it and installs it over `updater.install_path`.
asio::awaitable<std::expected<void, std::string>> download_and_install(Updater updater, Update update,
                                                                       DownloadProgress progress);

// The steps of the above without the network, each blocking.

// Reads a feed's body; nothing when it offers no version above `updater.current`.
std::expected<std::optional<Update>, std::string> read_feed(std::string_view body, const Updater& updater);

// Checks `package` against the base64 .minisig text in `signature`.
std::expected<void, std::string> verify_package(const minisign::PublicKey& key, std::string_view signature,
                                                std::span<const std::uint8_t> package);

// Replaces the file at `target` (symbolic links followed) with `package`, keeping its mode bits: the
// bytes go to a temporary file beside it, are flushed to disk, and the file is renamed over the target.
std::expected<void, std::string> install_executable(const std::filesystem::path& target,
                                                    std::span<const std::uint8_t> package);

}  // namespace shell::updater
