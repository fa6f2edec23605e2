#include "api_client.h"

#include "config.h"
#include "logging.h"

#include <support/charset.h>
#include <support/json_parse.h>

#include <strings.h>

#include <utility>

namespace api_client {
namespace {

// The process-wide request number: the first request of a process is trace id 0.
std::atomic<std::uint64_t> TRACE_COUNTER{0};

// The trace lines of one request: "[trace id={} {}] {}", the path as received, its control characters
// escaped so that it cannot forge a line; never the token or a body. Each line keeps the time of its stage;
// the lines are written together, before the request waits for anything that can take long and when it
// ends, so that stages passed in one go cost one write.
class Trace {
 public:
  Trace(std::uint64_t id, std::string_view path)
      : prefix_("[trace id=" + std::to_string(id) + " " + logging::outside_text(path) + "] ") {
    lines_.reserve(8);
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace() { write(); }

  void stage(std::string_view name) {
    std::string line;
    line.reserve(prefix_.size() + name.size());
    line += prefix_;
    line += name;
    lines_.push_back({std::chrono::system_clock::now(), std::move(line)});
  }

  void write() {
    logging::log_entries(lines_);
    lines_.clear();
  }

 private:
  std::string prefix_;  // "[trace id={} {}] "
  std::vector<logging::Entry> lines_;
};

bool has_cache_entry(AccessTokenCache& cache, std::string_view key) {
  std::lock_guard lock(cache.mutex);
  return cache.entries.find(key) != cache.entries.end();
}

bool is_dot_segment(std::string_view segment) {
  int dots = 0;
  std::size_t i = 0;
  while (i < segment.size()) {
    if (segment[i] == '.') {
      i += 1;
    } else if (segment.size() - i >= 3 && segment[i] == '%' && segment[i + 1] == '2' &&
               (segment[i + 2] == 'e' || segment[i + 2] == 'E')) {
      i += 3;
    } else {
      return false;
    }
    ++dots;
  }
  return dots == 1 || dots == 2;
}

// Segments end at '/', and also at '\', which the URL parser reads as '/' in http and https URLs.
bool has_dot_segment(std::string_view path) {
  path = path.substr(0, path.find('?'));
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (is_dot_segment(path.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

// U+0000 to U+001F and U+007F to U+009F (the latter two bytes each in UTF-8: C2 80 to C2 9F).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool is_visible_ascii(std::string_view value) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

std::optional<std::string_view> first_content_type(const std::vector<http_client::Header>& headers) {
  for (const auto& header : headers) {
    if (header.name.size() == 12 && strncasecmp(header.name.c_str(), "content-type", 12) == 0)
      return header.value;
  }
  return std::nullopt;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

// ---- records ----------------------------------------------------------------------------------------

json_reader::Result<DesktopApiRequest> read_json(json_reader::Value value,
                                                 json_reader::Tag<DesktopApiRequest>) {
  json_reader::Record record(value, "struct DesktopApiRequest");
  DesktopApiRequest out;
  record.required("method", out.method);
  record.required("path", out.path);
  record.optional("body", out.body);
  record.optional("backend_origin", out.backend_origin);
  return record.finish(std::move(out));
}

std::expected<DesktopApiRequest, std::string> read_desktop_api_request(
    const nlohmann::json& value, std::span<const nlohmann::json::json_pointer> repeated) {
  return json_reader::from_json<DesktopApiRequest>(value, repeated);
}

nlohmann::ordered_json to_json(const DesktopApiResponse& response) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["status"] = response.status;
  out["status_text"] = response.status_text;
  out["url"] = response.url;
  out["response_url"] = response.response_url;
  out["response_type"] = response.response_type;
  out["headers"] = response.headers;
  out["body"] = response.body;
  return out;
}

nlohmann::ordered_json to_json(DesktopApiResponse&& response) {
  std::string body = std::move(response.body);
  response.body.clear();
  nlohmann::ordered_json out = to_json(std::as_const(response));
  out["body"] = std::move(body);
  return out;
}

// ---- request building -------------------------------------------------------------------------------

std::expected<std::string, std::string> parse_method(std::string_view text) {
  std::string method = ascii_upper(config::trim_white_space(text));
  if (method == "GET" || method == "POST" || method == "PATCH" || method == "DELETE") return method;
  return std::unexpected("Unsupported API request method: " + method + ".");
}

namespace {

std::expected<void, std::string> check_api_path(std::string_view path) {
  if (config::trim_white_space(path) != path) {
    return std::unexpected("API request path must not contain surrounding whitespace.");
  }
  if (!path.starts_with('/') || path.starts_with("//") || path.find("://") != std::string_view::npos) {
    return std::unexpected("API request path must be a relative API path.");
  }
  if (has_control_character(path))
    return std::unexpected("API request path must not contain control characters.");
  if (path.find('#') != std::string_view::npos)
    return std::unexpected("API request path must not contain fragments.");
  if (has_dot_segment(path)) return std::unexpected("API request path must not contain dot segments.");
  return {};
}

std::expected<url::Url, std::string> below_api(const url::Url& base, std::string_view path) {
  std::string reference = "/api/v1";
  reference += path;
  return url::parse(reference, &base);
}

}  // namespace

std::expected<url::Url, std::string> api_url(std::string_view origin, std::string_view path) {
  if (auto checked = check_api_path(path); !checked) return std::unexpected(std::move(checked.error()));
  auto base = url::parse(origin);
  if (!base) return std::unexpected(base.error());
  return below_api(*base, path);
}

std::expected<url::Url, std::string> api_url(const url::Url& origin, std::string_view path) {
  if (auto checked = check_api_path(path); !checked) return std::unexpected(std::move(checked.error()));
  return below_api(origin, path);
}

std::string format_request_error(const http_client::Error& error, std::string_view url) {
  std::string text;
  if (error.timed_out) {
    text = "timed out";
  } else {
    switch (error.kind) {
      case http_client::Error::Kind::connect:
        text = "could not connect";
        break;
      case http_client::Error::Kind::request:
        text = "request failed";
        break;
      case http_client::Error::Kind::redirect:
        text = "redirect failure";
        break;
      case http_client::Error::Kind::body:
        text = "request body error";
        break;
      case http_client::Error::Kind::decode:
        text = "could not decode response";
        break;
      case http_client::Error::Kind::other:
        text = "network error";
        break;
    }
  }
  // Causes, outermost first; an empty one, or one repeating the cause just kept, adds nothing.
  std::vector<std::string_view> kept;
  for (const auto& cause : error.causes) {
    if (cause.empty() || (!kept.empty() && kept.back() == cause)) continue;
    kept.push_back(cause);
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    text += ": ";
    text += kept[i];
  }
  text += " (";
  text += url;
  text += ")";
  return text;
}

std::map<std::string, std::string> response_headers(const std::vector<http_client::Header>& headers) {
  auto content_type = first_content_type(headers);
  if (!content_type || !is_visible_ascii(*content_type)) return {};
  return {{"content-type", std::string(*content_type)}};
}

bool invalid_access_token_response(std::uint16_t status, std::string_view body) {
  if (status != 401 && status != 403) return false;
  const auto value = json_parse::parse(body);
  if (!value || !value->is_object()) return false;
  auto error = value->find("error");
  if (error == value->end() || !error->is_object()) return false;
  auto code = error->find("code");
  return code != error->end() && code->is_string() &&
         code->get_ref<const std::string&>() == "invalid_access_token";
}

// ---- the client -------------------------------------------------------------------------------------

namespace {

// The Secret Service when the session has one. Without any provider (not one that is locked or
// refuses) tokens are kept for this process only, so that requests and sign-in still work; they are
// never written anywhere else.
std::shared_ptr<credential_store::Store> platform_credentials() {
  auto found = credential_store::find_secret_service();
  if (found) return credential_store::secret_service_store();
  logging::log("Secret Service unavailable (" + logging::outside_text(found.error()) +
               "): access tokens are kept in memory until the app quits");
  return std::make_shared<credential_store::MemoryStore>();
}

}  // namespace

std::expected<std::shared_ptr<DesktopApiClient>, std::string> DesktopApiClient::create(
    std::filesystem::path config_file) {
  return create(std::move(config_file), DesktopApiClientOptions{});
}

std::expected<std::shared_ptr<DesktopApiClient>, std::string> DesktopApiClient::create(
    std::filesystem::path config_file, DesktopApiClientOptions options) {
  auto client = http_client::Client::create(std::move(options.http));
  if (!client) return std::unexpected("could not build the HTTP client: " + client.error());
  auto credentials = options.credentials ? std::move(options.credentials) : platform_credentials();
  return std::shared_ptr<DesktopApiClient>(
      new DesktopApiClient(std::move(*client), std::move(config_file), std::move(credentials)));
}

DesktopApiClient::DesktopApiClient(std::shared_ptr<http_client::Client> client,
                                   std::filesystem::path config_file,
                                   std::shared_ptr<credential_store::Store> credentials)
    : client_(std::move(client)),
      config_file_(std::move(config_file)),
      config_reader_(config_file_),
      credentials_(std::move(credentials)) {}

asio::awaitable<std::expected<DesktopApiResponse, std::string>> DesktopApiClient::send(
    DesktopApiRequest request, std::optional<std::string> pinned_origin) {
  const std::uint64_t id = TRACE_COUNTER.fetch_add(1);
  const std::string& path = request.path;
  Trace trace(id, path);
  trace.stage("enter");

  auto method = parse_method(request.method);
  if (!method) co_return std::unexpected(std::move(method.error()));

  std::expected<ConfiguredOrigin, std::string> origin;
  if (request.backend_origin) {
    // The backend probe checks an origin that is not saved yet; the configuration is not read.
    if (*method != "GET" || config::trim_white_space(path) != "/user") {
      co_return std::unexpected("Backend probes are only supported for GET /user.");
    }
    auto normalized = config::normalize_origin(*request.backend_origin);
    if (normalized)
      origin = ConfiguredOrigin{std::move(*normalized), std::nullopt};
    else
      origin = std::unexpected(std::move(normalized.error()));
  } else if (pinned_origin) {
    auto normalized = config::normalize_origin(*pinned_origin);
    if (normalized)
      origin = ConfiguredOrigin{std::move(*normalized), std::nullopt};
    else
      origin = std::unexpected(std::move(normalized.error()));
  } else {
    origin = configured();
  }
  if (!origin) co_return std::unexpected(std::move(origin.error()));
  trace.stage("config-resolved");

  auto url = origin->parsed ? api_url(*origin->parsed, path) : api_url(origin->origin, path);
  if (!url) co_return std::unexpected(std::move(url.error()));
  std::string key = credential_key_for(origin->origin);
  const bool sign_out = *method == "DELETE" && config::trim_white_space(path) == "/sessions/current";

  http_client::Request outgoing{*method, url->href(), {}, std::nullopt};
  outgoing.headers.push_back({"Accept", "application/json"});
  outgoing.headers.push_back({"User-Agent", std::string(USER_AGENT)});
  if (!has_cache_entry(access_token_cache_, key)) trace.write();  // the keychain may take a while
  auto token = co_await access_token(key);
  if (!token) co_return std::unexpected(std::move(token.error()));
  if (*token) outgoing.headers.push_back({"Authorization", "Bearer " + **token});
  trace.stage("token-loaded");

  if (request.body && !request.body->is_null()) {
    outgoing.headers.push_back({"Content-Type", "application/json"});
    outgoing.body = request.body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    request.body.reset();  // only its text is needed from here on
  }

  trace.stage("send-await");
  // Written while the service works on the request rather than before sending it; a request that
  // never gets an answer has them in the log all the same.
  outgoing.after_send = [&trace] { trace.write(); };
  auto response = co_await client_->send(std::move(outgoing));
  if (!response) co_return std::unexpected(format_request_error(response.error(), url->href()));
  trace.stage("response-headers");
  const std::uint16_t status = response->status();
  // Where a redirect took the answer to another host or port, that one never saw the token: its
  // verdict on the token is no verdict.
  const bool answered_by_token_origin = response->kept_credentials();
  std::string response_url = response->url();
  std::vector<http_client::Header> headers = response->headers();

  if (!response->body_complete()) {
    // Lets the events this thread's reactor has already seen run first: the rest of a small body
    // often arrives right behind the headers, and then is read here rather than waited for.
    co_await asio::defer(co_await asio::this_coro::executor, asio::use_awaitable);
    if (!response->body_complete()) trace.write();
  }
  auto bytes = co_await response->body();
  if (!bytes) co_return std::unexpected(bytes.error().description());
  // Taken over, not copied: a body can be hundreds of megabytes.
  std::string body = charset::decode_body(std::move(*bytes), first_content_type(headers));
  trace.stage("body-read");

  // A sign-out forgets the token whatever the answer; otherwise only the service's own verdict does.
  if (sign_out || (answered_by_token_origin && invalid_access_token_response(status, body))) {
    trace.write();
    auto forgotten = co_await forget_access_token(key);
    if (!forgotten) co_return std::unexpected(std::move(forgotten.error()));
    trace.stage("token-cleared");
  }

  co_return DesktopApiResponse{
      .status = status,
      .status_text = std::string(http_client::canonical_reason(status)),
      .url = url->href(),
      .response_url = std::move(response_url),
      .response_type = std::string(RESPONSE_TYPE),
      .headers = response_headers(headers),
      .body = std::move(body),
  };
}

}  // namespace api_client
