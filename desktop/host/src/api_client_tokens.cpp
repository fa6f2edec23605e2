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

// Turns an exception that leaves the blocking pool into an error text, so the callers of a
// coroutine here get it the same way as a failure reported by the store.
std::string blocking_failure(const std::exception& error) {
  return std::string("the blocking task failed: ") + error.what();
}

// What a locked keyring stops, said so that the user knows what to do.
constexpr std::string_view LOCKED_READ = "The keyring is locked: unlock it to use the saved sign-in.";
constexpr std::string_view LOCKED_WRITE = "The keyring is locked: unlock it to sign in.";
constexpr std::string_view LOCKED_DELETE = "The keyring is locked: unlock it to sign out.";

// Takes the error by value so that its message can be moved out. A locked store gives the caller's
// fixed text instead of the store's own message, since what the user should do depends on the
// operation.
std::string failure_text(credential_store::Error error, std::string_view when_locked) {
  if (error.is_locked()) return std::string(when_locked);
  return std::move(error.message);
}

// Writes the credential key and a fixed phrase, never the token. The key goes through outside_text
// first because it is built from a configured origin.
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

// Differs from access_token_entry only in the service name, so one key can address both the old
// and the new item while prewarm_access_token_cache moves the token.
std::expected<credential_store::Entry, std::string> legacy_session_entry(credential_store::Store& store,
                                                                         std::string_view key) {
  return store.open(LEGACY_SESSION_SERVICE, key);
}

namespace {

// Keeps the locked state apart from the text, because note_read needs to tell a locked keyring
// from other failures without comparing messages.
struct ReadFailure {
  std::string text;
  bool locked = false;
};

// A locked item is still there: read as "no token", requests would go out signed out.
std::expected<std::optional<std::string>, ReadFailure> read_current_item(credential_store::Store& store,
                                                                         std::string_view key) {
  auto entry = access_token_entry(store, key);
  if (!entry) return std::unexpected(ReadFailure{std::move(entry.error())});
  auto password = store.read(*entry);
  if (password) return std::optional<std::string>(std::move(*password));
  // Three outcomes stay distinct: a token, a successful read with no token, and a failure. Only
  // the first two may be cached.
  if (password.error().is_missing()) return std::optional<std::string>();
  // Taken before the next line moves the error away.
  const bool locked = password.error().is_locked();
  return std::unexpected(ReadFailure{failure_text(std::move(password.error()), LOCKED_READ), locked});
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read_keychain_access_token(
    credential_store::Store& store, std::string_view key) {
  auto read = read_current_item(store, key);
  if (!read) return std::unexpected(std::move(read.error().text));
  return std::move(*read);
}

std::expected<void, std::string> write_keychain_access_token(credential_store::Store& store,
                                                             std::string_view key, std::string_view token) {
  auto entry = access_token_entry(store, key);
  if (!entry) return std::unexpected(std::move(entry.error()));
  auto written = store.set(*entry, token);
  if (!written) return std::unexpected(failure_text(std::move(written.error()), LOCKED_WRITE));
  return {};
}

std::expected<void, std::string> delete_keychain_access_token(credential_store::Store& store,
                                                              std::string_view key) {
  auto entry = access_token_entry(store, key);
  if (!entry) return std::unexpected(std::move(entry.error()));
  auto removed = store.remove(*entry);
  // Deleting an absent item succeeds, so a delete can be repeated, and a drain goes on to its next
  // entry instead of stopping here.
  if (!removed && !removed.error().is_missing())
    return std::unexpected(failure_text(std::move(removed.error()), LOCKED_DELETE));
  return {};
}

// An absent entry differs from an entry without a token. With `expected` empty, a key never looked
// up gives false, so forget_access_token still deletes its item from the store.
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
    // `filled` is needed because an empty `text` is itself a valid memo, meaning there was no
    // file; without the flag the first call with no file would return an empty origin.
    if (origin_memo_.filled && origin_memo_.text == *text) return origin_memo_.origin;
  }
  // No file means the default configuration; a file that does not parse is an error. Errors return
  // before the memo is updated, so a bad text is parsed again on each call.
  auto config = *text ? config::parse_config_text(**text)
                      : std::expected<config::DesktopConfig, std::string>(config::DesktopConfig{});
  if (!config) return std::unexpected(std::move(config.error()));
  auto origin = config::normalize_origin(config->resolved_backend_origin());
  if (!origin) return std::unexpected(std::move(origin.error()));
  auto parsed = url::parse(*origin);
  // An origin that url::parse rejects is still returned as text, with `parsed` left empty.
  ConfiguredOrigin resolved{*origin, parsed ? std::optional<url::Url>(std::move(*parsed)) : std::nullopt};
  // The lock was released during parsing, so two calls may parse at once and the later one fills
  // the memo. That is harmless, because text and origin are replaced together and the text is
  // compared on each use.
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

// try_emplace leaves an existing entry alone. If a read returns T1 while a sign-in has cached T2,
// the entry stays T2 and the caller gets T2 as well.
std::optional<std::string> DesktopApiClient::remember_read(const std::string& key,
                                                           std::optional<std::string> read) {
  std::lock_guard lock(access_token_cache_.mutex);
  // A store or a forgetting that set the entry while the read was under way is newer than the read.
  auto [entry, inserted] = access_token_cache_.entries.try_emplace(key, std::move(read));
  return entry->second;
}

// Overwrites whatever is there, unlike remember_read: a store or a forgetting is the newest truth
// for its key.
void DesktopApiClient::set_cache_entry(const std::string& key, std::optional<std::string> token) {
  std::lock_guard lock(access_token_cache_.mutex);
  access_token_cache_.entries.insert_or_assign(key, std::move(token));
}

// Holds one write per key, the latest. A token queued and then forgotten before a drain takes it
// leaves only the delete.
void DesktopApiClient::queue_persistence(const std::string& key, std::optional<std::string> token) {
  std::lock_guard lock(pending_persistence_.mutex);
  pending_persistence_.entries.insert_or_assign(key, std::move(token));
}

asio::awaitable<std::expected<std::optional<std::string>, std::string>> DesktopApiClient::access_token(
    std::string key) {
  {
    // The lock ends with this block, before the co_await below: a std::mutex must not be held
    // across a suspension, which may resume on another thread.
    std::lock_guard lock(access_token_cache_.mutex);
    auto found = access_token_cache_.entries.find(key);
    if (found != access_token_cache_.entries.end()) co_return found->second;
  }
  // Not known yet: ask the store. Nothing is cached when that fails, so the next request asks again.
  auto read = [store = credentials_, key] { return read_current_item(*store, key); };
  std::expected<std::optional<std::string>, ReadFailure> result;
  try {
    // The closure owns a share of the store and a copy of the key, so the blocking task does not
    // depend on this object's members.
    result = co_await runtime::run_blocking(std::move(read));
  } catch (const std::exception& error) {
    co_return std::unexpected(blocking_failure(error));
  }
  // Only a locked result counts as locked; any other failure resets the report just as a
  // successful read does.
  note_read(key, result.has_value() || !result.error().locked);
  if (!result) co_return std::unexpected(std::move(result.error().text));
  co_return remember_read(key, std::move(*result));
}

void DesktopApiClient::note_read(std::string_view key, bool unlocked) {
  if (unlocked) {
    locked_reported_.store(false);
  } else if (!locked_reported_.exchange(true)) {
    log_keychain(key, "locked: the saved sign-in was not read");
  }
}

bool DesktopApiClient::unwritten(std::string_view key) {
  std::lock_guard lock(pending_persistence_.mutex);
  return pending_persistence_.unwritten.contains(key);
}

asio::awaitable<std::expected<void, std::string>> DesktopApiClient::forget_access_token(std::string key) {
  // Known absent, unless the delete that made it so failed: then it is tried again.
  if (cached_value_matches(access_token_cache_, key, std::nullopt) && !unwritten(key))
    co_return std::expected<void, std::string>{};
  // The cache changes before the write is queued, so requests stop using the token at once, even
  // while the drain waits or if the delete fails.
  set_cache_entry(key, std::nullopt);
  queue_persistence(key, std::nullopt);
  co_return co_await drain_pending_persistence();
}

asio::awaitable<std::expected<void, std::string>> DesktopApiClient::store_access_token_for_current_backend(
    std::string token) {
  auto origin = configured_origin();
  if (!origin) co_return std::unexpected(std::move(origin.error()));
  co_return co_await store_access_token_for(std::move(*origin), std::move(token));
}

asio::awaitable<std::expected<void, std::string>> DesktopApiClient::store_access_token_for(
    std::string origin, std::string token) {
  auto normalized = config::normalize_origin(origin);
  if (!normalized) co_return std::unexpected(std::move(normalized.error()));
  // The key comes from the normalised origin, as in prewarm_access_token_cache, so both address
  // the same item.
  std::string key = credential_key_for(*normalized);
  if (cached_value_matches(access_token_cache_, key, token) && !unwritten(key))
    co_return std::expected<void, std::string>{};
  // Copies the token, since the next line moves it into the queue.
  set_cache_entry(key, token);
  queue_persistence(key, std::move(token));
  co_return co_await drain_pending_persistence();
}

asio::awaitable<std::expected<void, std::string>> DesktopApiClient::drain_pending_persistence() {
  co_await persistence_lock_.lock();
  // The guard does not lock, it only unlocks, so it must come after the co_await above. It covers
  // every co_return below.
  AsyncLockGuard held(persistence_lock_);
  std::map<std::string, std::optional<std::string>, std::less<>> taken;
  {
    std::lock_guard lock(pending_persistence_.mutex);
    // Takes the whole queue at once. Writes queued from here on wait for a later drain, and since
    // drains do not overlap, an older value cannot land after a newer one for the same key.
    taken.swap(pending_persistence_.entries);
  }
  // Until written, an entry's cache value is ahead of the store; the next store or forgetting of the
  // same value then writes it again rather than finding nothing to do.
  const auto mark_unwritten = [this, &taken](auto from) {
    std::lock_guard lock(pending_persistence_.mutex);
    // Covers the failed entry and those after it: with a, b and c taken and b failing, b and c are
    // marked, while a was written.
    for (auto at = from; at != taken.end(); ++at) pending_persistence_.unwritten.insert(at->first);
  };
  for (auto it = taken.begin(); it != taken.end(); ++it) {
    auto& [key, token] = *it;
    log_keychain(key, "write start");
    // The token moves into the closure, but the key is copied, because mark_unwritten and the
    // erase below still need it.
    auto write = [store = credentials_, key, token = std::move(token)]() -> std::expected<void, std::string> {
      if (token) return write_keychain_access_token(*store, key, *token);
      return delete_keychain_access_token(*store, key);
    };
    std::expected<void, std::string> result;
    try {
      result = co_await runtime::run_blocking(std::move(write));
    } catch (const std::exception& error) {
      mark_unwritten(it);
      co_return std::unexpected(blocking_failure(error));
    }
    // Logged before the result is checked, so it marks the end of the attempt, not its success.
    log_keychain(key, "write done");
    // The entries taken with a failed one are dropped, not put back: the cache already holds them.
    if (!result) {
      mark_unwritten(it);
      co_return std::unexpected(std::move(result.error()));
    }
    std::lock_guard lock(pending_persistence_.mutex);
    // Only a completed write clears the mark, which lets a later store or forgetting of the same
    // value return early again.
    pending_persistence_.unwritten.erase(key);
  }
  co_return std::expected<void, std::string>{};
}

void DesktopApiClient::prewarm_access_token_cache() {
  auto origin = configured_origin();
  if (!origin) return;
  std::string key = credential_key_for(*origin);
  auto current = read_current_item(*credentials_, key);
  // A locked item is a failure like any other: nothing cached, so the first request asks again.
  note_read(key, current.has_value() || !current.error().locked);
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
    // Neither item exists, so absence is cached and later requests skip the store. Any other
    // failure caches nothing, and access_token will ask again.
    if (legacy_token.error().is_missing()) set_cache_entry(key, std::nullopt);
    return;
  }
  // The new item is written before the legacy one is removed, so a failure in between leaves the
  // token in at least one place.
  if (!write_keychain_access_token(*credentials_, key, *legacy_token)) return;
  auto reopened = legacy_session_entry(*credentials_, key);
  if (!reopened) return;
  auto removed = credentials_->remove(*reopened);
  // The token is already in the current item here, so returning without caching it only means that
  // the first request reads it from the store.
  if (!removed && !removed.error().is_missing()) return;
  set_cache_entry(key, std::move(*legacy_token));
}

}  // namespace api_client
