/*
 * Sends HTTP requests from coroutines and follows redirects itself, one transfer per hop, over a
 * libcurl loop that the client shares with its responses. Each hop is prepared, added to the loop
 * and awaited twice: first for its head, then for its body. A redirect's body is drained here,
 * while that of the final answer is left to the Response, whose caller reads it or drops it.
 * Changes to the method, the body and the credentials carry over from hop to hop, under one
 * deadline for the whole chain.
 */
#include "support/http_client.h"

#include "http_client_loop.h"
#include "support/url.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <utility>

namespace http_client {
namespace {

using Clock = std::chrono::steady_clock;

// Folds ASCII letters only, so the result does not depend on the locale.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool is_http_scheme(const url::Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }

std::uint16_t port_or_default(const url::Url& url) {
  if (auto port = url.port()) return *port;
  return url.scheme() == "https" ? 443 : 80;
}

void remove_headers(std::vector<Header>& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const Header& header) {
    return std::ranges::any_of(
        names, [&](std::string_view name) { return equals_ignoring_case(header.name, name); });
  });
}

// The view points into the given headers, so it lasts only while they live unchanged. Of repeated
// fields, the first wins.
std::optional<std::string_view> first_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (equals_ignoring_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

bool is_redirect_status(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Error error_with(Error::Kind kind, std::string cause, bool timed_out = false) {
  return Error{kind, timed_out, {std::move(cause)}};
}

}  // namespace

bool forwards_credentials(const url::Url& from, const url::Url& to) {
  if (from.host() != to.host() || port_or_default(from) != port_or_default(to)) return false;
  return !(from.scheme() == "https" && to.scheme() == "http");
}

// Decides whether a hop bypasses the proxy. Names are judged by their text and never looked up:
// localhost and names below it count, any other name does not.
bool is_loopback(const url::Url& url) {
  const auto host = url.host();
  if (!host) return false;
  if (*host == "localhost" || host->ends_with(".localhost")) return true;
  // An IPv6 host comes in brackets, which inet_pton does not accept: "[::1]" becomes "::1".
  const std::string text(host->starts_with('[') ? host->substr(1, host->size() - 2) : *host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

std::string Error::description() const {
  std::string text;
  switch (kind) {
    case Kind::connect:
      text = "error trying to connect";
      break;
    case Kind::request:
      text = "error sending request";
      break;
    case Kind::redirect:
      text = "error following redirect";
      break;
    case Kind::body:
      text = "error reading a response body";
      break;
    case Kind::decode:
      text = "error decoding response body";
      break;
    case Kind::other:
      text = "error building request";
      break;
  }
  for (const auto& cause : causes) {
    text += ": ";
    text += cause;
  }
  return text;
}

// The initialisers read transfer_ because the parameter has been moved from by then; transfer_
// must therefore stay declared ahead of status_ and headers_.
Response::Response(std::shared_ptr<detail::Loop> loop, std::shared_ptr<detail::Transfer> transfer,
                   std::string url, bool kept_credentials)
    : loop_(std::move(loop)),
      transfer_(std::move(transfer)),
      status_(transfer_->status),
      url_(std::move(url)),
      headers_(transfer_->headers),
      kept_credentials_(kept_credentials) {}

// A body still arriving that nobody will read is taken off the loop. Once body() has been called,
// transfer_ is null and there is nothing to abandon.
Response::~Response() {
  if (transfer_ && !transfer_->done.completed()) loop_->abandon(std::move(transfer_));
}

std::optional<std::string_view> Response::header(std::string_view name) const {
  return first_header(headers_, name);
}

bool Response::body_complete() const { return !transfer_ || transfer_->done.completed(); }

asio::awaitable<std::expected<std::string, Error>> Response::body() {
  if (!transfer_) co_return std::unexpected(error_with(Error::Kind::body, "the body was already read"));
  // Taken out of the member, so that a second call gets an error and the destructor leaves the
  // transfer alone. The local pointer keeps it alive during the wait.
  std::shared_ptr<detail::Transfer> transfer = std::move(transfer_);
  co_return co_await transfer->done.wait();
}

Client::Client(Options options, std::shared_ptr<detail::Loop> loop)
    : options_(std::move(options)), loop_(std::move(loop)) {}

Client::~Client() = default;

std::expected<std::shared_ptr<Client>, std::string> Client::create(Options options) {
  auto loop = detail::Loop::start(options.idle_timeout);
  if (!loop) return std::unexpected(loop.error());
  return std::shared_ptr<Client>(new Client(std::move(options), std::move(*loop)));
}

asio::awaitable<std::expected<Response, Error>> Client::send(Request request) {
  // The loop and the options live on in this frame, should the client go away while it waits.
  const std::shared_ptr<detail::Loop> loop = loop_;
  const Options options = options_;
  // One deadline covers all hops: with 30 seconds in total and 12 used by the first, the second
  // gets 18.
  const auto deadline = Clock::now() + options.total_timeout;
  const auto executor = co_await asio::this_coro::executor;
  auto parsed = url::parse(request.url);
  if (!parsed) co_return std::unexpected(error_with(Error::Kind::other, parsed.error()));
  if (!is_http_scheme(*parsed))
    co_return std::unexpected(error_with(Error::Kind::other, "URL scheme is not allowed"));
  url::Url current = std::move(*parsed);
  std::string method = std::move(request.method);
  std::vector<Header> headers = std::move(request.headers);
  // Shared with each hop's transfer, never copied: an upload's body can be tens of megabytes.
  std::shared_ptr<const std::string> body;
  if (request.body) body = std::make_shared<const std::string>(std::move(*request.body));
  std::function<void()> after_send = std::move(request.after_send);
  bool kept_credentials = true;

  for (int redirects = 0;; ++redirects) {
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast cuts fractions off, so less than a millisecond left counts as timed out too.
    if (remaining.count() <= 0) {
      co_return std::unexpected(error_with(Error::Kind::request, "operation timed out", true));
    }
    auto transfer = std::make_shared<detail::Transfer>();
    transfer->executor = executor;
    auto prepared = detail::prepare(*transfer, options, current.href(), is_loopback(current), method, headers,
                                    body, remaining);
    if (!prepared) co_return std::unexpected(prepared.error());
    // Adding already starts the transfer on this thread, and a failure to start shows up in the
    // head awaited below.
    loop->add(transfer);
    // Runs once, after the first hop is handed to the loop; the exchange empties it, so later hops
    // skip it. It does not tell that the server received anything.
    if (after_send) std::exchange(after_send, nullptr)();
    // Completes when the final headers are in, which can be well before the body is.
    auto head = co_await transfer->head.wait();
    if (!head) co_return std::unexpected(head.error());

    auto location =
        is_redirect_status(transfer->status) ? first_header(transfer->headers, "location") : std::nullopt;
    // A redirect status without a Location field is handed out as an ordinary response, its body
    // perhaps still on the way.
    if (!location) co_return Response(loop, std::move(transfer), current.href(), kept_credentials);

    std::string target(*location);
    std::uint16_t status = transfer->status;
    // The redirect's own body is read and dropped, so that its connection goes back to the pool.
    co_await transfer->done.wait();
    // The counter holds the redirects followed so far: with a limit of 5, the sixth fails, and
    // with 0 the first does.
    if (redirects == options.max_redirects) {
      co_return std::unexpected(error_with(Error::Kind::redirect, "too many redirects"));
    }
    auto next = url::parse(target, &current);
    if (!next) co_return std::unexpected(error_with(Error::Kind::redirect, next.error()));
    if (!is_http_scheme(*next))
      co_return std::unexpected(error_with(Error::Kind::redirect, "URL scheme is not allowed"));

    // As browsers do: a 303, and a 301 or 302 answering a POST, turn the request into a GET without body.
    if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
      // HEAD stays HEAD, as it has no response body to fetch either. A 307 or 308 never gets here
      // and repeats the method and the body.
      if (method != "GET" && method != "HEAD") method = "GET";
      if (body) {
        body.reset();
        // These fields describe the body just dropped and would be wrong on a request without one.
        remove_headers(headers, {"content-type", "content-length", "content-encoding", "content-language",
                                 "content-location"});
      }
    }
    // Credentials stay with the host and port they were meant for, for the rest of the chain.
    if (!forwards_credentials(current, *next)) {
      // Removed for good: a later hop back to the first host does not bring them back, and
      // kept_credentials stays false.
      remove_headers(headers, {"authorization", "proxy-authorization", "cookie"});
      kept_credentials = false;
    }
    current = std::move(*next);
  }
}

std::string_view canonical_reason(std::uint16_t status) {
  struct Reason {
    std::uint16_t status;
    std::string_view phrase;
  };
  // Must stay sorted by status, as the lookup below is a binary search.
  static constexpr std::array reasons = std::to_array<Reason>({
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  });
  auto found = std::ranges::lower_bound(reasons, status, {}, &Reason::status);
  // lower_bound gives the first entry not below the status: 306 lands on 307, which differs, so
  // the phrase is empty. Above 511 it gives the end.
  if (found == reasons.end() || found->status != status) return "";
  return found->phrase;
}

}  // namespace http_client
