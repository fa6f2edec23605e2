#include "shell/updater.h"

#include "shell/updater_http.h"
#include "support/runtime.h"

#include <sodium.h>

#include <algorithm>
#include <utility>

namespace shell::updater {
namespace {

namespace fs = std::filesystem;

constexpr http::Limits feed_limits{
    .connect_timeout_seconds = 30, .total_timeout_seconds = 60, .stall_seconds = 30};
constexpr http::Limits package_limits{
    .connect_timeout_seconds = 30, .total_timeout_seconds = 0, .stall_seconds = 60};

// Never reserve more than this up front, whatever a server announces.
constexpr std::uint64_t max_reserve = 256ull << 20;

// The setting holds the public-key file in base64 (the form the application configuration keeps); the key
// line alone is accepted too.
std::expected<minisign::PublicKey, std::string> read_public_key(std::string_view setting) {
  auto direct = minisign::parse_public_key(setting);
  if (direct) return direct;
  std::string text(setting.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_init() < 0 ||
      sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), setting.data(),
                        setting.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::unexpected(direct.error());
  }
  text.resize(length);
  return minisign::parse_public_key(text);
}

}  // namespace

nlohmann::json to_json(const Update& update) {
  return {
      {"version", update.version},
      {"current_version", update.current_version},
      {"notes", update.notes ? nlohmann::json(*update.notes) : nlohmann::json(nullptr)},
      {"pub_date", update.pub_date ? nlohmann::json(*update.pub_date) : nlohmann::json(nullptr)},
  };
}

std::expected<Updater, std::string> make_updater(const Settings& settings) {
  if (settings.endpoints.empty()) return std::unexpected("the updater has no release feed endpoint");
  auto key = read_public_key(settings.pubkey);
  if (!key) return std::unexpected("the updater's public key is invalid: " + key.error());
  auto current = parse_version(settings.current_version);
  if (!current) return std::unexpected("the running version " + current.error());

  fs::path install_path = settings.install_path;
  if (install_path.empty()) {
    auto running = running_executable();
    if (!running) return std::unexpected(running.error());
    install_path = *running;
  }
  return Updater{
      .endpoints = settings.endpoints,
      .public_key = *key,
      .current = std::move(*current),
      .current_version = settings.current_version,
      .install_path = std::move(install_path),
  };
}

std::expected<fs::path, std::string> running_executable() {
  static const std::expected<fs::path, std::string> path = []() -> std::expected<fs::path, std::string> {
    std::error_code error;
    auto resolved = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("the running executable was not found: " + error.message());
    return resolved;
  }();
  return path;
}

asio::awaitable<std::expected<std::optional<Update>, std::string>> check(Updater updater) {
  std::expected<std::optional<Update>, std::string> result =
      std::unexpected("the updater has no release feed endpoint");
  for (const auto& endpoint : updater.endpoints) {
    auto fetch = [&endpoint]() -> std::expected<std::string, std::string> {
      std::string body;
      auto append = [&body](std::string_view chunk, std::optional<std::uint64_t>) { body.append(chunk); };
      auto fetched = http::get(endpoint, append, feed_limits);
      if (!fetched) return std::unexpected(fetched.error());
      return body;
    };
    auto body = co_await runtime::run_blocking(std::move(fetch));
    if (!body) {
      result = std::unexpected("the release feed " + endpoint + " could not be fetched: " + body.error());
      continue;
    }
    result = read_feed(*body, updater);
    if (result) break;
  }
  co_return result;
}

asio::awaitable<std::expected<void, std::string>> download_and_install(Updater updater, Update update,
                                                                       DownloadProgress progress) {
  std::vector<std::uint8_t> package;
  auto on_chunk = [&package, &progress](std::string_view chunk, std::optional<std::uint64_t> content_length) {
    if (package.empty() && content_length) package.reserve(std::min(*content_length, max_reserve));
    package.insert(package.end(), chunk.begin(), chunk.end());
    if (progress.on_chunk) progress.on_chunk(chunk.size(), content_length);
  };
  auto download = [&update, &on_chunk] { return http::get(update.url, on_chunk, package_limits); };
  auto downloaded = co_await runtime::run_blocking(std::move(download));
  if (!downloaded) {
    co_return std::unexpected("the update package " + update.url +
                              " could not be downloaded: " + downloaded.error());
  }
  if (progress.on_finished) progress.on_finished();

  // Nothing touches the installed executable until the package has passed verification.
  auto install = [&updater, &update, &package]() -> std::expected<void, std::string> {
    auto verified = verify_package(updater.public_key, update.signature, package);
    if (!verified) return verified;
    return install_executable(updater.install_path, package);
  };
  co_return co_await runtime::run_blocking(std::move(install));
}

}  // namespace shell::updater
