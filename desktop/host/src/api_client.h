#pragma once
// The API gateway: runs the web UI's requests against the backend origin's /api/v1 with the stored
// access token of that origin, and keeps the tokens: a cache in front of the credential store, with
// the writes to the store queued and drained one drain at a time.
#include "api_client_lock.h"
#include "config.h"

#include <support/credential_store.h>
#include <support/http_client.h>
#include <support/json_reader.h>
#include <support/url.h>
#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace api_client {

// ---- records ----------------------------------------------------------------------------------------

struct DesktopApiRequest {
  std::string method;
  std::string path;                           // below /api/v1, with an optional query
  std::optional<nlohmann::json> body;         // absent or null: no body
  std::optional<std::string> backend_origin;  // only for the backend probe (GET /user)
};

json_reader::Result<DesktopApiRequest> read_json(json_reader::Value value,
                                                 json_reader::Tag<DesktopApiRequest>);

// The request of the `request` argument; the error is the reader's message. `repeated`: members its
// text gave more than once (pointers into `value`).
std::expected<DesktopApiRequest, std::string> read_desktop_api_request(
    const nlohmann::json& value, std::span<const nlohmann::json::json_pointer> repeated = {});

struct DesktopApiResponse {
  std::uint16_t status = 0;
  std::string status_text;
  std::string url;           // the request URL
  std::string response_url;  // the URL of the final response, after redirects
  std::string response_type;
  std::map<std::string, std::string> headers;  // at most `content-type`
  std::string body;                            // decoded text
};

// Keys in the record's order. The second takes the body over instead of copying it.
nlohmann::ordered_json to_json(const DesktopApiResponse& response);
nlohmann::ordered_json to_json(DesktopApiResponse&& response);

// The marker every response carries as `response_type`.
inline constexpr std::string_view RESPONSE_TYPE = "basic";
inline constexpr std::string_view USER_AGENT = "TrovenaDesktop/0.1";

// ---- request building -------------------------------------------------------------------------------

// Trimmed (Unicode White_Space), ASCII upper-cased, then one of GET, POST, PATCH, DELETE.
std::expected<std::string, std::string> parse_method(std::string_view text);

// origin + "/api/v1" + path, after the five path checks (their messages, in order).
std::expected<url::Url, std::string> api_url(std::string_view origin, std::string_view path);
// The same with the origin already parsed.
std::expected<url::Url, std::string> api_url(const url::Url& origin, std::string_view path);

// "{kind}: {causes joined by ": "} ({url})", or "{kind} ({url})" without causes.
std::string format_request_error(const http_client::Error& error, std::string_view url);

// Only the first Content-Type, as `content-type`, when it is TAB and visible ASCII alone.
std::map<std::string, std::string> response_headers(const std::vector<http_client::Header>& headers);

// A 401 or 403 whose body is JSON with `error.code` "invalid_access_token".
bool invalid_access_token_response(std::uint16_t status, std::string_view body);

// ---- the token store --------------------------------------------------------------------------------

inline constexpr std::string_view ACCESS_TOKEN_SERVICE = "io.trovena.desktop.access-token";
inline constexpr std::string_view LEGACY_SESSION_SERVICE = "io.trovena.desktop.session";

// The normalised origin with every ':' and '/' replaced by '_': the account of its token.
std::string credential_key_for(std::string_view origin);

std::expected<credential_store::Entry, std::string> access_token_entry(credential_store::Store& store,
                                                                       std::string_view key);
std::expected<credential_store::Entry, std::string> legacy_session_entry(credential_store::Store& store,
                                                                         std::string_view key);

// Blocking. A missing item is no token, not an error.
std::expected<std::optional<std::string>, std::string> read_keychain_access_token(
    credential_store::Store& store, std::string_view key);
std::expected<void, std::string> write_keychain_access_token(credential_store::Store& store,
                                                             std::string_view key, std::string_view token);
// A missing item counts as deleted.
std::expected<void, std::string> delete_keychain_access_token(credential_store::Store& store,
                                                              std::string_view key);

// Credential key -> token; an entry without a token: the store is known to hold none.
struct AccessTokenCache {
  std::mutex mutex;
  std::map<std::string, std::optional<std::string>, std::less<>> entries;
};

// Credential key -> the write still to be made: a token to write, none to delete.
struct PendingPersistence {
  std::mutex mutex;
  std::map<std::string, std::optional<std::string>, std::less<>> entries;
  // Keys whose last write failed or was dropped with a failed one: the store may hold another value
  // than the cache.
  std::set<std::string, std::less<>> unwritten;
};

// True when the cache holds an entry for the key with exactly that value.
bool cached_value_matches(AccessTokenCache& cache, std::string_view key,
                          const std::optional<std::string>& expected);

// ---- the client -------------------------------------------------------------------------------------

// What create() uses; tests choose a store that injects faults, or a trust store with their own CA.
struct DesktopApiClientOptions {
  http_client::Options http;
  std::shared_ptr<credential_store::Store> credentials;  // the Secret Service when empty
};

class DesktopApiClient {
 public:
  // Fails only when the HTTP client cannot be built (a platform fault).
  static std::expected<std::shared_ptr<DesktopApiClient>, std::string> create(
      std::filesystem::path config_file);
  static std::expected<std::shared_ptr<DesktopApiClient>, std::string> create(
      std::filesystem::path config_file, DesktopApiClientOptions options);

  // Once, on the main thread, before any request: caches the configured origin's token (moving a
  // legacy item to the current one). Never fails; logs only a locked keychain.
  void prewarm_access_token_cache();

  // One request of the web UI. Any number may run at once. `origin`, when given, is used in place of
  // the configured one: a sign-in keeps to the origin it started with.
  asio::awaitable<std::expected<DesktopApiResponse, std::string>> send(
      DesktopApiRequest request, std::optional<std::string> origin = std::nullopt);

  // For the sign-in: stores the token for the origin configured now.
  asio::awaitable<std::expected<void, std::string>> store_access_token_for_current_backend(std::string token);
  // For the sign-in: stores the token for `origin`, the one its exchange went to.
  asio::awaitable<std::expected<void, std::string>> store_access_token_for(std::string origin,
                                                                           std::string token);

  // The token lookup of every request: the cache, else the store (on the blocking pool).
  asio::awaitable<std::expected<std::optional<std::string>, std::string>> access_token(std::string key);
  // Marks the key's token as absent and deletes its item.
  asio::awaitable<std::expected<void, std::string>> forget_access_token(std::string key);
  // Performs the queued writes, one drain at a time.
  asio::awaitable<std::expected<void, std::string>> drain_pending_persistence();
  // How many drains wait for the one under way (for tests that hold a drain).
  std::size_t drains_waiting() const { return persistence_lock_.waiting(); }

 private:
  DesktopApiClient(std::shared_ptr<http_client::Client> client, std::filesystem::path config_file,
                   std::shared_ptr<credential_store::Store> credentials);

  // Records a value read from the store unless a newer entry arrived meanwhile; gives the entry in force.
  std::optional<std::string> remember_read(const std::string& key, std::optional<std::string> read);
  void set_cache_entry(const std::string& key, std::optional<std::string> token);
  // Logs a locked keychain once, until a read gets through again.
  void note_read(std::string_view key, bool unlocked);
  bool unwritten(std::string_view key);
  void queue_persistence(const std::string& key, std::optional<std::string> token);
  struct ConfiguredOrigin {
    std::string origin;
    std::optional<url::Url> parsed;  // the origin as a URL, when it parses
  };
  std::expected<ConfiguredOrigin, std::string> configured() const;
  std::expected<std::string, std::string> configured_origin() const;

  // The origin that the last text read from config.json resolved to. Every request still reads the
  // file; one whose text is the same as the last one's is not parsed again.
  struct OriginMemo {
    std::mutex mutex;
    bool filled = false;
    std::optional<std::string> text;  // nullopt: there was no file
    ConfiguredOrigin origin;
  };

  std::shared_ptr<http_client::Client> client_;
  std::filesystem::path config_file_;
  mutable config::ConfigFileReader config_reader_;  // of config_file_
  mutable OriginMemo origin_memo_;
  std::shared_ptr<credential_store::Store> credentials_;
  AccessTokenCache access_token_cache_;
  PendingPersistence pending_persistence_;
  AsyncMutex persistence_lock_;
  std::atomic<bool> locked_reported_{false};
};

}  // namespace api_client
