#pragma once
// An HTTP/1.1 client over libcurl's multi interface: one client per process with one connection pool,
// requests awaited from Asio coroutines without blocking a worker thread. Redirects are followed by
// the client itself (at most `max_redirects`), so that credentials never travel to another host or
// port; the standard proxy environment variables apply, except to loopback; certificates are verified against
// the system trust store; there are no cookies and no automatic decompression.
#include "support/url.h"

#include <asio.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http_client {

// A header as it travels: the value is bytes, not necessarily text.
struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method;  // "GET", "POST", "PATCH", "DELETE", …
  std::string url;     // an absolute http or https URL
  std::vector<Header> headers;
  std::optional<std::string> body;  // sent with any method when present
  // Called once on the sending thread, right after the request has been handed to the connection and
  // before the answer is awaited: work that should not delay the request can overlap the wait here.
  std::function<void()> after_send = nullptr;
};

struct Options {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
  // From sending until the body has been read, redirects included.
  std::chrono::milliseconds total_timeout = std::chrono::seconds(120);
  // Pooled connections idle for longer are not reused.
  std::chrono::seconds idle_timeout = std::chrono::seconds(15);
  int max_redirects = 10;
  // A response body larger than this is not read: the exchange fails with a body error.
  std::size_t max_body_size = std::size_t{256} << 20;
  // A PEM file of trusted certificates used in place of the system trust store (tests).
  std::optional<std::string> ca_file;
  // "host:port:to-host:to-port": connections for host and port are made to the other address, the
  // request itself unchanged (tests: a fixed port, reached at a server of the test).
  std::vector<std::string> connect_to;
};

struct Error {
  enum class Kind {
    connect,   // name lookup, TCP, TLS handshake, proxy
    request,   // the exchange failed in transfer: connection closed, protocol error
    redirect,  // too many redirects, a Location that cannot be followed
    body,      // sending the request body or reading the response body
    decode,    // a response that cannot be decoded
    other,     // anything else, such as a header value that is not allowed
  };
  Kind kind = Kind::other;
  bool timed_out = false;           // the connect or the total time-out ran out
  std::vector<std::string> causes;  // the underlying causes, outermost first

  // The client's own one-line description: what failed, then the causes.
  std::string description() const;
};

namespace detail {
struct Transfer;
class Loop;
}  // namespace detail

// The final response of an exchange: its status line and headers have arrived; the body follows.
class Response {
 public:
  Response(Response&&) noexcept = default;
  Response& operator=(Response&&) noexcept = default;
  ~Response();

  std::uint16_t status() const { return status_; }
  // The URL of this response, after redirects, as the URL parser serialises it.
  const std::string& url() const { return url_; }
  // Every header of the response, in order.
  const std::vector<Header>& headers() const { return headers_; }
  // The first value of a header (the name compares without ASCII case).
  std::optional<std::string_view> header(std::string_view name) const;

  // Reads the whole body. Call it once.
  asio::awaitable<std::expected<std::string, Error>> body();
  // Whether the exchange has ended, so that body() answers without waiting.
  bool body_complete() const;
  // Whether this answers the request's own credentials: no redirect on the way took the
  // Authorization, Proxy-Authorization and Cookie headers off (see forwards_credentials), so the
  // answer comes from where they were meant to go.
  bool kept_credentials() const { return kept_credentials_; }

 private:
  friend class Client;
  Response(std::shared_ptr<detail::Loop> loop, std::shared_ptr<detail::Transfer> transfer, std::string url,
           bool kept_credentials);

  std::shared_ptr<detail::Loop> loop_;
  std::shared_ptr<detail::Transfer> transfer_;
  std::uint16_t status_ = 0;
  std::string url_;
  std::vector<Header> headers_;
  bool kept_credentials_ = true;
};

class Client {
 public:
  // Fails only when libcurl cannot be set up.
  static std::expected<std::shared_ptr<Client>, std::string> create(Options options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends the request and waits for the final response's headers, following redirects. Any number of
  // calls may be in flight at once.
  asio::awaitable<std::expected<Response, Error>> send(Request request);

  const Options& options() const { return options_; }

 private:
  Client(Options options, std::shared_ptr<detail::Loop> loop);

  Options options_;
  std::shared_ptr<detail::Loop> loop_;
};

// Whether a redirect from `from` to `to` keeps the Authorization, Proxy-Authorization and Cookie
// headers: only to the same host and port (a missing port counts as the scheme's default), and never
// from https down to plain http, where they would travel in the clear.
bool forwards_credentials(const url::Url& from, const url::Url& to);

// Whether the URL's host is this machine's loopback: `localhost` (and names below it), 127.0.0.0/8,
// ::1, or IPv4 loopback mapped into IPv6. Such a request never goes through a proxy, whatever the
// proxy variables say: a proxy elsewhere would see its requests and their credentials, and reach
// its own loopback instead.
bool is_loopback(const url::Url& url);

// The canonical reason phrase of a status ("OK", "Not Found"), or "" when it has none.
std::string_view canonical_reason(std::uint16_t status);

}  // namespace http_client
