// The access-token store: one token per backend origin in the credential store, a cache in front of
// it, and the queue of writes that mirrors cache changes into the store, drained one drain at a time.
#include "api_client.h"
#include "config.h"
#include "logging.h"

#include <support/runtime.h>

#include <exception>
#include <utility>

namespace api_client {
namespace {

std::string blocking_failure(const std::exception& error) {
  return std::string("the blocking task failed: ") + error.what();
}

void log_keychain(std::string_view key, std::string_view what) {
  std::string line = "[keychain ";
  line += logging::outside_text(key);
  line += "] ";
  line += what;
  logging::log(line);
}

}  // namespace

std::string credential_key_for(std::string_view origin) {
  std::string key(origin);
  for (char& c : key) {
    if (c == ':' || c == '/') c = '_';
  }
  return key;
}

std::expected<credential_store::Entry, std::string> access_token_entry(credential_store::Store& store,
                                                                       std::string_view key) {
  return store.open(ACCESS_TOKEN_SERVICE, key);
}

std::expected<credential_store::Entry, std::string> legacy_session_entry(credential_store::Store& store,
                                                                         std::string_view key) {
  return store.open(LEGACY_SESSION_SERVICE, key);
}

std::expected<std::optional<std::string>, std::string> read_keychain_access_token(
    credential_store::Store& store, std::string_view key) {
  auto entry = access_token_entry(store, key);
  if (!entry) return std::unexpected(std::move(entry.error()));
  auto password = store.read(*entry);
  if (password) return std::optional<std::string>(std::move(*password));
  if (password.error().is_missing()) return std::optional<std::string>();
  return std::unexpected(std::move(password.error().message));
}

std::expected<void, std::string> write_keychain_access_token(credential_store::Store& store,
                                                             std::string_view key, std::string_view token) {
  auto entry = access_token_entry(store, key);
  if (!entry) return std::unexpected(std::move(entry.error()));
  auto written = store.set(*entry, token);
  if (!written) return std::unexpected(std::move(written.error().message));
  return {};
}

std::expected<void, std::string> delete_keychain_access_token(credential_store::Store& store,
                                                              std::string_view key) {
  auto entry = access_token_entry(store, key);
  if (!entry) return std::unexpected(std::move(entry.error()));
  auto removed = store.remove(*entry);
  if (!removed && !removed.error().is_missing()) return std::unexpected(std::move(removed.error().message));
  return {};
}

bool cached_value_matches(AccessTokenCache& cache, std::string_view key,
                          const std::optional<std::string>& expected) {
  std::lock_guard lock(cache.mutex);
  auto found = cache.entries.find(key);
  return found != cache.entries.end() && found->second == expected;
}

auto DesktopApiClient::configured() const -> std::expected<ConfiguredOrigin, std::string> {
  auto text = config_reader_.read_text();
  if (!text) return std::unexpected(std::move(text.error()));
  {
    std::lock_guard lock(origin_memo_.mutex);
    if (origin_memo_.filled && origin_memo_.text == *text) return origin_memo_.origin;
  }
  auto config = *text ? config::parse_config_text(**text)
                      : std::expected<config::DesktopConfig, std::string>(config::DesktopConfig{});
  if (!config) return std::unexpected(std::move(config.error()));
  auto origin = config::normalize_origin(config->resolved_backend_origin());
  if (!origin) return std::unexpected(std::move(origin.error()));
  auto parsed = url::parse(*origin);
  ConfiguredOrigin resolved{*origin, parsed ? std::optional<url::Url>(std::move(*parsed)) : std::nullopt};
  std::lock_guard lock(origin_memo_.mutex);
  origin_memo_.filled = true;
  origin_memo_.text = std::move(*text);
  origin_memo_.origin = resolved;
  return resolved;
}

std::expected<std::string, std::string> DesktopApiClient::configured_origin() const {
  auto resolved = configured();
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  return std::move(resolved->origin);
}

std::optional<std::string> DesktopApiClient::remember_read(const std::string& key,
                                                           std::optional<std::string> read) {
  std::lock_guard lock(access_token_cache_.mutex);
  // A store or a forgetting that set the entry while the read was under way is newer than the read.
  auto [entry, inserted] = access_token_cache_.entries.try_emplace(key, std::move(read));
  return entry->second;
}

void DesktopApiClient::set_cache_entry(const std::string& key, std::optional<std::string> token) {
  std::lock_guard lock(access_token_cache_.mutex);
  access_token_cache_.entries.insert_or_assign(key, std::move(token));
}

void DesktopApiClient::queue_persistence(const std::string& key, std::optional<std::string> token) {
  std::lock_guard lock(pending_persistence_.mutex);
  pending_persistence_.entries.insert_or_assign(key, std::move(token));
}

asio::awaitable<std::expected<std::optional<std::string>, std::string>> DesktopApiClient::access_token(
    std::string key) {
  {
    std::lock_guard lock(access_token_cache_.mutex);
    auto found = access_token_cache_.entries.find(key);
    if (found != access_token_cache_.entries.end()) co_return found->second;
  }
  // Not known yet: ask the store. Nothing is cached when that fails, so the next request asks again.
  auto read = [store = credentials_, key] { return read_keychain_access_token(*store, key); };
  std::expected<std::optional<std::string>, std::string> result;
  try {
    result = co_await runtime::run_blocking(std::move(read));
  } catch (const std::exception& error) {
    co_return std::unexpected(blocking_failure(error));
  }
  if (!result) co_return std::unexpected(std::move(result.error()));
  co_return remember_read(key, std::move(*result));
}

asio::awaitable<std::expected<void, std::string>> DesktopApiClient::forget_access_token(std::string key) {
  if (cached_value_matches(access_token_cache_, key, std::nullopt))
    co_return std::expected<void, std::string>{};
  set_cache_entry(key, std::nullopt);
  queue_persistence(key, std::nullopt);
  co_return co_await drain_pending_persistence();
}

asio::awaitable<std::expected<void, std::string>> DesktopApiClient::store_access_token_for_current_backend(
    std::string token) {
  auto origin = configured_origin();
  if (!origin) co_return std::unexpected(std::move(origin.error()));
  std::string key = credential_key_for(*origin);
  if (cached_value_matches(access_token_cache_, key, token)) co_return std::expected<void, std::string>{};
  set_cache_entry(key, token);
  queue_persistence(key, std::move(token));
  co_return co_await drain_pending_persistence();
}

asio::awaitable<std::expected<void, std::string>> DesktopApiClient::drain_pending_persistence() {
  co_await persistence_lock_.lock();
  AsyncLockGuard held(persistence_lock_);
  std::map<std::string, std::optional<std::string>, std::less<>> taken;
  {
    std::lock_guard lock(pending_persistence_.mutex);
    taken.swap(pending_persistence_.entries);
  }
  for (auto& [key, token] : taken) {
    log_keychain(key, "write start");
    auto write = [store = credentials_, key, token = std::move(token)]() -> std::expected<void, std::string> {
      if (token) return write_keychain_access_token(*store, key, *token);
      return delete_keychain_access_token(*store, key);
    };
    std::expected<void, std::string> result;
    try {
      result = co_await runtime::run_blocking(std::move(write));
    } catch (const std::exception& error) {
      co_return std::unexpected(blocking_failure(error));
    }
    log_keychain(key, "write done");
    // The entries taken with a failed one are dropped, not put back: the cache already holds them.
    if (!result) co_return std::unexpected(std::move(result.error()));
  }
  co_return std::expected<void, std::string>{};
}

void DesktopApiClient::prewarm_access_token_cache() {
  auto origin = configured_origin();
  if (!origin) return;
  std::string key = credential_key_for(*origin);
  auto current = read_keychain_access_token(*credentials_, key);
  if (!current) return;
  if (*current) {
    set_cache_entry(key, std::move(*current));
    return;
  }

  // No current item: move a legacy one over, once.
  auto legacy = legacy_session_entry(*credentials_, key);
  if (!legacy) return;
  auto legacy_token = credentials_->read(*legacy);
  if (!legacy_token) {
    if (legacy_token.error().is_missing()) set_cache_entry(key, std::nullopt);
    return;
  }
  if (!write_keychain_access_token(*credentials_, key, *legacy_token)) return;
  auto reopened = legacy_session_entry(*credentials_, key);
  if (!reopened) return;
  auto removed = credentials_->remove(*reopened);
  if (!removed && !removed.error().is_missing()) return;
  set_cache_entry(key, std::move(*legacy_token));
}

}  // namespace api_client
