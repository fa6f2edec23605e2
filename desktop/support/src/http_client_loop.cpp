#include "http_client_loop.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace http_client::detail {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  return std::ranges::all_of(text, [](char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// A field value may hold any byte but NUL, CR and LF (which would end the field early).
bool is_allowed_value(std::string_view value) {
  return value.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (transfer.headers_complete) return line.size();
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (1xx) response's headers are dropped.
    transfer.headers.clear();
    transfer.status = 0;
    auto space = line.find(' ');
    if (space != std::string_view::npos && line.size() >= space + 4) {
      std::uint16_t status = 0;
      for (char c : line.substr(space + 1, 3)) {
        if (c < '0' || c > '9') return line.size();
        status = static_cast<std::uint16_t>(status * 10 + (c - '0'));
      }
      transfer.status = status;
    }
    return line.size();
  }
  if (line == "\r\n" || line == "\n") {
    if (transfer.status >= 200) {
      transfer.headers_complete = true;
      transfer.head.complete({});
    }
    return line.size();
  }
  if ((line.front() == ' ' || line.front() == '\t') && !transfer.headers.empty()) {
    // An obsolete folded line continues the previous field.
    auto& value = transfer.headers.back().value;
    value += ' ';
    value += trim_blanks(line);
    return line.size();
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return line.size();
  transfer.headers.push_back(
      {std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1)))});
  return line.size();
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.body.append(data, size * count);
  return size * count;
}

Error::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
    case CURLE_INTERFACE_FAILED:
    case CURLE_PROXY:
      return Error::Kind::connect;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return Error::Kind::request;  // also "HTTP/0.9 when not allowed"
    case CURLE_TOO_MANY_REDIRECTS:
      return Error::Kind::redirect;
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_SEND_FAIL_REWIND:
    case CURLE_FILESIZE_EXCEEDED:
      return Error::Kind::body;
    case CURLE_BAD_CONTENT_ENCODING:
      return Error::Kind::decode;
    default:
      return Error::Kind::other;
  }
}

std::once_flag curl_initialised;

}  // namespace

Transfer::~Transfer() {
  if (easy) curl_easy_cleanup(easy);
  if (header_list) curl_slist_free_all(header_list);
}

std::expected<void, Error> prepare(Transfer& transfer, const Options& options, const std::string& url,
                                   const std::string& method, const std::vector<Header>& headers,
                                   const std::optional<std::string>& body,
                                   std::chrono::milliseconds timeout) {
  auto invalid = [](std::string cause) {
    return std::unexpected(Error{Error::Kind::other, false, {std::move(cause)}});
  };
  if (!is_token(method)) return invalid("invalid HTTP method");
  bool has_content_type = false;
  for (const auto& header : headers) {
    if (!is_token(header.name)) return invalid("invalid HTTP header name");
    if (!is_allowed_value(header.value)) return invalid("failed to parse header value");
    if (equals_ignoring_case(header.name, "content-type")) has_content_type = true;
  }

  transfer.easy = curl_easy_init();
  if (!transfer.easy) return invalid("could not create a transfer");
  CURL* easy = transfer.easy;
  auto append = [&transfer](const std::string& line) {
    transfer.header_list = curl_slist_append(transfer.header_list, line.c_str());
  };
  for (const auto& header : headers) {
    // "Name;" is libcurl's way of sending a field with an empty value.
    append(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  bool sends_body = body || method == "POST" || method == "PUT" || method == "PATCH";
  append("Expect:");                                             // no 100-continue round trip before a body
  if (sends_body && !has_content_type) append("Content-Type:");  // not libcurl's form-data default

  curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);  // the URL is already in its normalised form
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(timeout.count(), 1)));
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(options.idle_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (options.ca_file) curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file->c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_buffer);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.header_list);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

  if (sends_body) {
    transfer.request_body = body.value_or(std::string());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(transfer.request_body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.request_body.data());
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  return {};
}

Error error_of(CURLcode code, Transfer& transfer, bool after_headers) {
  Error error;
  error.timed_out = code == CURLE_OPERATION_TIMEDOUT;
  if (error.timed_out) {
    double connected_after = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONNECT_TIME, &connected_after);
    error.kind = connected_after > 0 ? Error::Kind::request : Error::Kind::connect;
  } else {
    error.kind = kind_of(code);
  }
  if (after_headers) error.kind = Error::Kind::body;

  std::string detail = transfer.error_buffer;
  error.causes.push_back(detail.empty() ? curl_easy_strerror(code) : detail);
  long os_error = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &os_error);
  if (os_error != 0) {
    std::string system_text = std::system_category().message(static_cast<int>(os_error));
    if (error.causes.back().find(system_text) == std::string::npos) error.causes.push_back(system_text);
  }
  return error;
}

std::expected<std::shared_ptr<Loop>, std::string> Loop::start(std::chrono::milliseconds idle_timeout) {
  CURLcode init = CURLE_OK;
  std::call_once(curl_initialised, [&init] { init = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init != CURLE_OK) return std::unexpected(std::string("libcurl: ") + curl_easy_strerror(init));
  int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd < 0)
    return std::unexpected("could not create an eventfd: " + std::system_category().message(errno));
  std::shared_ptr<Loop> loop(new Loop(wake_fd, idle_timeout));
  if (!loop->make_multi()) return std::unexpected(std::string("libcurl: could not create a multi handle"));
  loop->thread_ = std::thread([raw = loop.get()] { raw->run(); });
  return loop;
}

Loop::Loop(int wake_fd, std::chrono::milliseconds idle_timeout)
    : wake_fd_(wake_fd), idle_timeout_(idle_timeout) {}

Loop::~Loop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  thread_.join();
  // Whoever still waits learns that the client is gone.
  for (auto& [easy, transfer] : active_) {
    curl_multi_remove_handle(multi_, easy);
    Error gone{Error::Kind::other, false, {"the HTTP client was shut down"}};
    transfer->head.complete(std::unexpected(gone));
    transfer->done.complete(std::unexpected(gone));
  }
  active_.clear();
  curl_multi_cleanup(multi_);
  close(wake_fd_);
}

bool Loop::make_multi() {
  multi_ = curl_multi_init();
  if (!multi_) return false;
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, on_socket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, on_timer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  // libcurl keeps four connections per running transfer by default, and so closes most of a burst's
  // connections as the burst ends; the pool keeps them until they have been idle for the time-out.
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 1024L);
  return true;
}

int Loop::on_socket(CURL*, curl_socket_t socket, int what, void* loop, void*) {
  auto& self = *static_cast<Loop*>(loop);
  if (what == CURL_POLL_REMOVE) {
    self.sockets_.erase(socket);
  } else {
    self.sockets_[socket] = what;
  }
  return 0;
}

int Loop::on_timer(CURLM*, long timeout_ms, void* loop) {
  auto& self = *static_cast<Loop*>(loop);
  if (timeout_ms < 0) {
    self.timer_.reset();
  } else {
    self.timer_ = Clock::now() + std::chrono::milliseconds(timeout_ms);
  }
  return 0;
}

void Loop::wake() {
  std::uint64_t one = 1;
  // A full counter already means "wake up"; nothing else can fail here.
  (void)!write(wake_fd_, &one, sizeof one);
}

void Loop::add(std::shared_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    CURL* easy = transfer->easy;
    if (stopping_ || curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      Error error{Error::Kind::other, false, {"could not start the transfer"}};
      transfer->head.complete(std::unexpected(error));
      transfer->done.complete(std::unexpected(error));
      return;
    }
    active_.emplace(easy, std::move(transfer));
    pool_used_ = true;
    idle_since_.reset();
    // Adding asks for an immediate time-out action: it starts the transfer and writes the request
    // here, without waiting for the loop's thread.
    act(CURL_SOCKET_TIMEOUT, 0);
    finish_done_transfers();
  }
  wake();  // the loop's thread polls the sockets of the new transfer from now on
}

void Loop::abandon(std::shared_ptr<Transfer> transfer) {
  std::lock_guard lock(mutex_);
  if (active_.erase(transfer->easy) > 0) curl_multi_remove_handle(multi_, transfer->easy);
}

void Loop::act(curl_socket_t socket, int events) {
  if (socket == CURL_SOCKET_TIMEOUT) timer_.reset();
  int running = 0;
  curl_multi_socket_action(multi_, socket, events, &running);
}

void Loop::finish_done_transfers() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
  }
  if (active_.empty() && pool_used_ && !idle_since_) idle_since_ = Clock::now();
}

void Loop::close_idle_pool() {
  // libcurl has no call that closes cached connections; a new multi handle starts with none. Only done
  // with no transfer running, so every pooled connection has been idle for the whole time-out.
  curl_multi_cleanup(multi_);
  sockets_.clear();
  timer_.reset();
  if (!make_multi()) std::abort();  // only memory exhaustion makes this fail
  pool_used_ = false;
  idle_since_.reset();
}

void Loop::run() {
  std::vector<pollfd> waiting;
  while (true) {
    int timeout_ms = 1000;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      auto now = Clock::now();
      auto until = [&now](Clock::time_point at) {
        return static_cast<int>(std::clamp<std::int64_t>(
            std::chrono::ceil<std::chrono::milliseconds>(at - now).count(), 0, 1000));
      };
      if (timer_) timeout_ms = std::min(timeout_ms, until(*timer_));
      if (idle_since_) timeout_ms = std::min(timeout_ms, until(*idle_since_ + idle_timeout_));
      waiting.assign(1, pollfd{wake_fd_, POLLIN, 0});
      for (auto [socket, what] : sockets_) {
        short events = 0;
        if (what & CURL_POLL_IN) events |= POLLIN;
        if (what & CURL_POLL_OUT) events |= POLLOUT;
        waiting.push_back({socket, events, 0});
      }
    }

    poll(waiting.data(), waiting.size(), timeout_ms);

    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (waiting[0].revents) {
      std::uint64_t count = 0;
      (void)!read(wake_fd_, &count, sizeof count);
    }
    for (std::size_t i = 1; i < waiting.size(); ++i) {
      const auto& ready = waiting[i];
      // A socket that libcurl let go of meanwhile (another thread acted on it) is not acted on.
      if (!ready.revents || !sockets_.contains(ready.fd)) continue;
      int events = 0;
      if (ready.revents & (POLLIN | POLLHUP)) events |= CURL_CSELECT_IN;
      if (ready.revents & POLLOUT) events |= CURL_CSELECT_OUT;
      if (ready.revents & (POLLERR | POLLNVAL)) events |= CURL_CSELECT_ERR;
      act(ready.fd, events);
    }
    auto now = Clock::now();
    if (timer_ && *timer_ <= now) act(CURL_SOCKET_TIMEOUT, 0);
    finish_done_transfers();
    if (active_.empty() && idle_since_ && *idle_since_ + idle_timeout_ <= now) close_idle_pool();
  }
}

void Loop::finish(CURL* easy, CURLcode result) {
  auto found = active_.find(easy);
  if (found == active_.end()) return;
  std::shared_ptr<Transfer> transfer = std::move(found->second);
  active_.erase(found);
  curl_multi_remove_handle(multi_, easy);

  bool had_headers = transfer->headers_complete;
  if (result == CURLE_OK) {
    if (!had_headers) {
      // A response without a blank line after its fields (or the body of a HEAD): take what came.
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      transfer->status = static_cast<std::uint16_t>(status);
      transfer->headers_complete = true;
      transfer->head.complete({});
    }
    transfer->done.complete(std::move(transfer->body));
    return;
  }
  Error error = error_of(result, *transfer, had_headers);
  if (!had_headers) transfer->head.complete(std::unexpected(error));
  transfer->done.complete(std::unexpected(std::move(error)));
}

}  // namespace http_client::detail
