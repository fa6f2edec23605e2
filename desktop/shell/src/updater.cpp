/*
 * Finds a newer release in the configured feeds and installs its package over the executable.
 * make_updater checks the settings and builds the Updater, which check and download_and_install
 * take by value, so that their coroutine frames own it while they are suspended. The transfers,
 * the verification and the commit block, so they go to runtime::run_blocking and are awaited. An
 * install streams the package into a StagedPackage, verifies that, and commits it last.
 */
#include "shell/updater.h"

#include "shell/updater_http.h"
#include "support/runtime.h"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace shell::updater {
namespace {

namespace fs = std::filesystem;

// A feed gets a minute in all; a package has its own total and may stall for twice as long.
http::Limits feed_limits(std::uint64_t max_bytes) {
  return {.connect_timeout_seconds = 30,
          .total_timeout_seconds = 60,
          .stall_seconds = 30,
          .max_bytes = max_bytes};
}
http::Limits package_limits(std::uint64_t max_bytes) {
  return {.connect_timeout_seconds = 30,
          .total_timeout_seconds = PACKAGE_TIMEOUT_SECONDS,
          .stall_seconds = 60,
          .max_bytes = max_bytes};
}

// The setting holds the public-key file in base64 (the form the application configuration keeps); the key
// line alone is accepted too.
std::expected<minisign::PublicKey, std::string> read_public_key(std::string_view setting) {
  auto direct = minisign::parse_public_key(setting);
  if (direct) return direct;
  // Four base64 characters carry three bytes. The division rounds down, and the extra 3 bytes make
  // up for that: 56 characters get 45 bytes of room and decode to at most 42.
  std::string text(setting.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // sodium_init returns 1 when the library is already set up, so only a negative value is a
  // failure. With no characters to ignore and no end pointer, a stray character such as a trailing
  // newline makes the decoding fail.
  if (sodium_init() < 0 ||
      sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), setting.data(),
                        setting.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    // Text that is neither form is reported with the error of the direct parse.
    return std::unexpected(direct.error());
  }
  text.resize(length);
  return minisign::parse_public_key(text);
}

// One download of an update at a time in this process: the start-up task and the page's install
// command would otherwise fetch the package twice, side by side, and rename both over the executable.
class DownloadTurn {
 public:
  // An empty running_ means the turn is free. The refusal names the version already being
  // downloaded, which may differ from the one asked for.
  static std::expected<DownloadTurn, std::string> take(const std::string& version) {
    std::lock_guard lock(mutex_);
    if (running_)
      return std::unexpected("the update to version " + *running_ + " " +
                             std::string(DOWNLOAD_RUNNING_REFUSAL));
    running_ = version;
    return DownloadTurn();
  }
  // Moving passes the turn on, so only one object frees it, however often the result of take is
  // moved.
  DownloadTurn(DownloadTurn&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  DownloadTurn& operator=(DownloadTurn&&) = delete;
  ~DownloadTurn() {
    // This test must come before the lock: the temporary that take returns from is destroyed while
    // take still holds mutex_, and locking it again there would deadlock.
    if (!held_) return;
    std::lock_guard lock(mutex_);
    running_.reset();
  }

 private:
  DownloadTurn() = default;
  bool held_ = true;
  static inline std::mutex mutex_;
  static inline std::optional<std::string> running_;
};

}  // namespace

// Missing notes and dates go out as null, so the keys are present in every answer. The package's
// URL and signature are left out.
nlohmann::json to_json(const Update& update) {
  return {
      {"version", update.version},
      {"current_version", update.current_version},
      {"notes", update.notes ? nlohmann::json(*update.notes) : nlohmann::json(nullptr)},
      {"pub_date", update.pub_date ? nlohmann::json(*update.pub_date) : nlohmann::json(nullptr)},
  };
}

// The first setting that fails ends the call with its error. An empty install_path stands for the
// running executable.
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
      .max_feed_bytes = settings.max_feed_bytes,
      .max_package_bytes = settings.max_package_bytes,
  };
}

// The link is read once, and the result, even an error, is kept for the life of the process. On
// Linux the link reads differently once the file has been replaced, with " (deleted)" at its end,
// so the first call has to come before an install.
std::expected<fs::path, std::string> running_executable() {
  static const std::expected<fs::path, std::string> path = []() -> std::expected<fs::path, std::string> {
    std::error_code error;
    auto resolved = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("the running executable was not found: " + error.message());
    return resolved;
  }();
  return path;
}

// Tries the endpoints in order until one gives a usable feed. A feed without a newer version
// counts as usable and ends the search too. If all fail, the error of the last one is returned.
asio::awaitable<std::expected<std::optional<Update>, std::string>> check(Updater updater) {
  std::expected<std::optional<Update>, std::string> result =
      std::unexpected("the updater has no release feed endpoint");
  for (const auto& endpoint : updater.endpoints) {
    // The references point into the coroutine frame, which stays alive because the fetch is
    // awaited before the loop moves on.
    auto fetch = [&endpoint, &updater]() -> std::expected<std::string, std::string> {
      std::string body;
      auto append = [&body](std::string_view chunk,
                            std::optional<std::uint64_t>) -> std::expected<void, std::string> {
        body.append(chunk);
        return {};
      };
      auto fetched = http::get(endpoint, append, feed_limits(updater.max_feed_bytes));
      if (!fetched) return std::unexpected(fetched.error());
      return body;
    };
    auto body = co_await runtime::run_blocking(std::move(fetch));
    if (!body) {
      result = std::unexpected("the release feed " + endpoint + " could not be fetched: " + body.error());
      continue;
    }
    result = read_feed(*body, updater);
    // This tests for an error, not for an update: an empty optional also stops here.
    if (result) break;
  }
  // Said before anything is downloaded: this copy is not for the updater to replace.
  if (result && *result) {
    if (auto replaceable = check_replaceable(updater.install_path); !replaceable)
      co_return std::unexpected("Version " + (*result)->version + " is available, but " +
                                replaceable.error());
  }
  co_return result;
}

asio::awaitable<std::expected<void, std::string>> download_and_install(Updater updater, Update update,
                                                                       DownloadProgress progress) {
  // Declared before staged and so destroyed after it: the next download can't take its turn until
  // this one's staged package is gone.
  auto turn = DownloadTurn::take(update.version);
  if (!turn) co_return std::unexpected(turn.error());
  if (auto replaceable = check_replaceable(updater.install_path); !replaceable)
    co_return std::unexpected(replaceable.error());
  auto staged = StagedPackage::create(updater.install_path);
  if (!staged) co_return std::unexpected(staged.error());

  // Called for each piece while the transfer runs inside run_blocking. The piece is stored before
  // it is reported, so progress counts only bytes that were written, and an error returned here
  // ends the transfer.
  auto on_chunk = [&staged, &progress](
                      std::string_view chunk,
                      std::optional<std::uint64_t> content_length) -> std::expected<void, std::string> {
    auto written =
        staged->append(std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
    if (!written) return written;
    if (progress.on_chunk) progress.on_chunk(chunk.size(), content_length);
    return {};
  };
  auto download = [&update, &updater, &on_chunk] {
    return http::get(update.url, on_chunk, package_limits(updater.max_package_bytes));
  };
  auto downloaded = co_await runtime::run_blocking(std::move(download));
  if (!downloaded) {
    co_return std::unexpected("the update package " + update.url +
                              " could not be downloaded: " + downloaded.error());
  }
  // Reports the end of the transfer, not of the install: verification or the commit can still fail
  // after it.
  if (progress.on_finished) progress.on_finished();

  // Nothing touches the installed executable until the package has passed verification.
  auto install = [&updater, &update, &staged]() -> std::expected<void, std::string> {
    // check_signed_version needs the signature that verify_package returns, so it runs second. An
    // error from either one leaves before the commit.
    auto verified =
        staged->with_contents([&](std::span<const std::uint8_t> package) -> std::expected<void, std::string> {
          auto signature = verify_package(updater.public_key, update.signature, package);
          if (!signature) return std::unexpected(signature.error());
          return check_signed_version(*signature, update);
        });
    if (!verified) return verified;
    return staged->commit();
  };
  co_return co_await runtime::run_blocking(std::move(install));
}

}  // namespace shell::updater
