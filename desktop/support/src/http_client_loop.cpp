#include "http_client_loop.h"

#include "support/runtime.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>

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

// A body too large to keep ends the exchange: a return short of the count makes libcurl stop.
size_t refuse_body(Transfer& transfer) {
  transfer.body_too_large = true;
  std::string().swap(transfer.body);
  return 0;
}

// The announced length, when the headers give one that fits a size.
std::optional<std::size_t> content_length(const std::vector<Header>& headers) {
  for (const auto& header : headers) {
    if (header.name.size() != 14 || strncasecmp(header.name.c_str(), "content-length", 14) != 0) continue;
    std::size_t length = 0;
    const auto* end = header.value.data() + header.value.size();
    const auto [at, ec] = std::from_chars(header.value.data(), end, length);
    if (ec != std::errc() || at != end) return std::nullopt;
    return length;
  }
  return std::nullopt;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (transfer.body.empty()) {
    // Room for the whole announced body at once: growing by doubling would hold up to twice its size
    // while the last half is copied over.
    const auto announced = content_length(transfer.headers);
    if (announced && *announced > transfer.max_body) return refuse_body(transfer);
    if (announced) transfer.body.reserve(*announced);
  }
  if (bytes > transfer.max_body - transfer.body.size()) return refuse_body(transfer);
  transfer.body.append(data, bytes);
  return bytes;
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

// libcurl notes the time of the pre-transfer stage, the request about to be sent on an established
// connection, as at least a microsecond; it is 0 while the transfer has not got that far.
bool request_went_out(Transfer& transfer) {
  curl_off_t pretransfer = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  return pretransfer > 0;
}

std::once_flag curl_initialised;

// Easy handles of ended transfers, reset to their defaults for the next ones: a new handle costs a
// large allocation that is cleared, and its clean-up as much again. Only ever handles that no multi
// handle holds.
class SpareEasyHandles {
 public:
  CURL* take() {
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        CURL* easy = spare_.back();
        spare_.pop_back();
        return easy;
      }
    }
    return curl_easy_init();
  }

  void give_back(CURL* easy) {
    curl_easy_reset(easy);
    {
      std::lock_guard lock(mutex_);
      if (spare_.size() < KEPT) {
        spare_.push_back(easy);
        return;
      }
    }
    curl_easy_cleanup(easy);
  }

 private:
  static constexpr std::size_t KEPT = 32;
  std::mutex mutex_;
  std::vector<CURL*> spare_;
};

SpareEasyHandles& spare_easy_handles() {
  static auto* handles = new SpareEasyHandles();  // transfers may end while the process exits
  return *handles;
}

}  // namespace

// Tells the loops when an execution context that their sockets are registered with shuts down.
class ContextEnd : public asio::execution_context::service {
 public:
  using key_type = ContextEnd;
  static asio::execution_context::id id;

  explicit ContextEnd(asio::execution_context& context) : asio::execution_context::service(context) {}

  bool ended() const { return ended_->load(); }
  std::shared_ptr<const std::atomic<bool>> flag() const { return ended_; }

  void add(const std::shared_ptr<Loop>& loop) {
    std::lock_guard lock(mutex_);
    std::erase_if(loops_, [](const std::weak_ptr<Loop>& known) { return known.expired(); });
    for (const auto& known : loops_) {
      if (known.lock() == loop) return;
    }
    loops_.push_back(loop);
  }

 private:
  void shutdown() override {
    ended_->store(true);
    std::vector<std::weak_ptr<Loop>> loops;
    {
      std::lock_guard lock(mutex_);
      loops.swap(loops_);
    }
    for (const auto& known : loops) {
      if (auto loop = known.lock()) loop->context_ended(&context());
    }
  }

  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
  std::mutex mutex_;
  std::vector<std::weak_ptr<Loop>> loops_;
};

asio::execution_context::id ContextEnd::id;

Transfer::~Transfer() {
  if (easy) spare_easy_handles().give_back(easy);
  if (header_list) curl_slist_free_all(header_list);
  if (connect_to) curl_slist_free_all(connect_to);
}

std::expected<void, Error> prepare(Transfer& transfer, const Options& options, const std::string& url,
                                   bool loopback, const std::string& method,
                                   const std::vector<Header>& headers,
                                   const std::shared_ptr<const std::string>& body,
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

  transfer.easy = spare_easy_handles().take();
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
  // An empty proxy overrides the proxy variables; for every other host libcurl reads them itself,
  // the user's no_proxy included.
  if (loopback) curl_easy_setopt(easy, CURLOPT_PROXY, "");
  if (options.ca_file) curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file->c_str());
  for (const auto& entry : options.connect_to)
    transfer.connect_to = curl_slist_append(transfer.connect_to, entry.c_str());
  if (transfer.connect_to) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer.connect_to);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_buffer);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.header_list);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  transfer.max_body = options.max_body_size;

  if (sends_body) {
    transfer.request_body = body ? body : std::make_shared<const std::string>();
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(transfer.request_body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.request_body->data());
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
  // Failing before the request went out, the connection was never made: a proxy that refused the
  // tunnel ("CONNECT tunnel failed, response 403") or dropped it ("Proxy CONNECT aborted"), both
  // CURLE_RECV_ERROR, or a TLS handshake cut short.
  if (error.kind == Error::Kind::request && !request_went_out(transfer)) error.kind = Error::Kind::connect;
  if (after_headers) error.kind = Error::Kind::body;

  if (transfer.body_too_large) {
    error.kind = Error::Kind::body;
    const std::size_t mib = std::size_t{1} << 20;
    error.causes.push_back("the response body is larger than " +
                           (transfer.max_body % mib == 0 ? std::to_string(transfer.max_body / mib) + " MiB"
                                                         : std::to_string(transfer.max_body) + " bytes"));
    return error;
  }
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
  std::shared_ptr<Loop> loop(new Loop(idle_timeout));
  if (!loop->make_multi()) return std::unexpected(std::string("libcurl: could not create a multi handle"));
  return loop;
}

Loop::Loop(std::chrono::milliseconds idle_timeout)
    : idle_timeout_(idle_timeout), timer_(runtime::shared().executor()) {}

Loop::~Loop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  timer_.cancel();
  // Whoever still waits learns that the client is gone.
  for (auto& [easy, transfer] : active_) {
    curl_multi_remove_handle(multi_, easy);
    Error gone{Error::Kind::other, false, {"the HTTP client was shut down"}};
    transfer->head.complete(std::unexpected(gone));
    transfer->done.complete(std::unexpected(gone));
  }
  active_.clear();
  for (auto& [socket, watch] : watches_) forget(watch);
  watches_.clear();
  curl_multi_cleanup(multi_);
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

int Loop::on_socket(CURL* easy, curl_socket_t socket, int what, void* loop, void*) {
  auto& self = *static_cast<Loop*>(loop);
  auto found = self.watches_.find(socket);
  if (what == CURL_POLL_REMOVE) {
    if (found == self.watches_.end()) return 0;
    // Idle in the pool: stays registered until it is closed, with no wait left behind, while its
    // context lives (when the context ends, context_ended lets go of it).
    if (self.connections_.contains(socket) && found->second.context_ended &&
        !found->second.context_ended->load()) {
      auto& watch = found->second;
      watch.wanted = 0;
      if (watch.descriptor && (watch.waiting_in || watch.waiting_out)) {
        asio::error_code ignored;
        watch.descriptor->cancel(ignored);
      }
      watch.waiting_in = false;
      watch.waiting_out = false;
    } else {
      self.forget(found->second);  // libcurl closes it next, the reactor lets go of it first
      self.watches_.erase(found);
    }
    return 0;
  }
  auto& watch = found != self.watches_.end() ? found->second : self.watches_[socket];
  watch.socket = socket;
  watch.wanted = what;
  char* owner = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
  watch.owner = easy;
  watch.executor = owner ? reinterpret_cast<Transfer*>(owner)->executor : self.timer_.get_executor();
  self.touched_.push_back(socket);
  return 0;
}

curl_socket_t Loop::on_open(void* loop, curlsocktype, curl_sockaddr* address) {
  auto& self = *static_cast<Loop*>(loop);
  curl_socket_t socket = ::socket(address->family, address->socktype, address->protocol);
  if (socket == CURL_SOCKET_BAD) return socket;
  // The number may have been a socket that went away unseen; a watch left from it is stale.
  if (auto found = self.watches_.find(socket); found != self.watches_.end()) {
    self.forget(found->second);
    self.watches_.erase(found);
  }
  self.connections_.insert(socket);
  return socket;
}

int Loop::on_close(void* loop, curl_socket_t socket) {
  auto& self = *static_cast<Loop*>(loop);
  self.connections_.erase(socket);
  if (auto found = self.watches_.find(socket); found != self.watches_.end()) {
    self.forget(found->second);
    self.watches_.erase(found);
  }
  return ::close(socket);
}

int Loop::on_timer(CURLM*, long timeout_ms, void* loop) {
  auto& self = *static_cast<Loop*>(loop);
  if (timeout_ms < 0) {
    self.curl_deadline_.reset();
  } else {
    self.curl_deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms);
  }
  return 0;
}

bool Loop::watch(Watch& watch) {
  asio::execution_context& context = asio::query(watch.executor, asio::execution::context);
  if (watch.descriptor && watch.context != &context) forget(watch);
  if (!watch.descriptor) {
    asio::error_code failed;
    watch.descriptor.emplace(watch.executor);
    // Made after the descriptor, so after the reactor: a context shuts its newest services down first,
    // and so lets go of the descriptors before its reactor stops.
    auto& ending = asio::use_service<ContextEnd>(context);
    if (ending.ended())
      failed = asio::error::shut_down;
    else
      watch.descriptor->assign(watch.socket, failed);
    if (failed) {
      watch.descriptor.reset();
      return false;
    }
    ending.add(shared_from_this());
    watch.context = &context;
    watch.context_ended = ending.flag();
    watch.generation = next_generation_++;
  }
  auto arm = [&](bool& waiting, asio::posix::descriptor_base::wait_type type, int event) {
    if (waiting) return;
    waiting = true;
    watch.descriptor->async_wait(type, [weak = weak_from_this(), socket = watch.socket,
                                        generation = watch.generation, event](const asio::error_code& error) {
      if (error == asio::error::operation_aborted) return;  // let go of: the watch has ended
      if (auto self = weak.lock()) self->on_ready(socket, generation, event, bool(error));
    });
  };
  if (watch.wanted & CURL_POLL_IN)
    arm(watch.waiting_in, asio::posix::descriptor_base::wait_read, CURL_CSELECT_IN);
  if (watch.wanted & CURL_POLL_OUT)
    arm(watch.waiting_out, asio::posix::descriptor_base::wait_write, CURL_CSELECT_OUT);
  return true;
}

void Loop::forget(Watch& watch) {
  // Released, not closed: the socket is libcurl's. Waits still queued are dropped unrun.
  if (watch.descriptor) watch.descriptor->release();
  watch.descriptor.reset();
  watch.context = nullptr;
  watch.context_ended.reset();
  watch.waiting_in = false;
  watch.waiting_out = false;
}

void Loop::context_ended(const asio::execution_context* context) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  // A transfer whose coroutine runs there cannot be woken any more: it fails, and its result is
  // dropped with the context's queue.
  std::vector<CURL*> stranded;
  for (const auto& [easy, transfer] : active_) {
    if (&asio::query(transfer->executor, asio::execution::context) == context) stranded.push_back(easy);
  }
  for (CURL* easy : stranded) finish(easy, CURLE_RECV_ERROR);
  for (auto& [socket, watch] : watches_) {
    if (watch.context == context) forget(watch);
  }
  settle();
}

void Loop::on_ready(curl_socket_t socket, std::uint64_t generation, int event, bool failed) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  auto found = watches_.find(socket);
  if (found == watches_.end() || found->second.generation != generation) return;  // an older watch's
  (event == CURL_CSELECT_IN ? found->second.waiting_in : found->second.waiting_out) = false;
  if (!found->second.wanted) return;  // a pooled connection nobody uses: libcurl checks it on reuse
  act(socket, failed ? event | CURL_CSELECT_ERR : event);
  settle();
}

void Loop::act(curl_socket_t socket, int events) {
  if (socket == CURL_SOCKET_TIMEOUT) {
    curl_deadline_.reset();
  } else {
    acted_.push_back(socket);
  }
  int running = 0;
  curl_multi_socket_action(multi_, socket, events, &running);
}

void Loop::settle() {
  // Waits are armed for every socket libcurl wants. A socket just acted on is looked at once more
  // first: the rest of an answer is often there already, and is read here rather than after another
  // trip through the reactor.
  constexpr int rounds = 64;
  int round = 0;
  std::vector<CURL*> unwatchable;
  for (; round < rounds && !stopping_; ++round) {
    if (curl_deadline_ && *curl_deadline_ <= Clock::now()) {
      act(CURL_SOCKET_TIMEOUT, 0);
      continue;
    }
    // Waited for only when nothing is there yet (libcurl does not ask again for a wait that
    // completed: to libcurl, the socket's state did not change).
    looks_.clear();
    for (curl_socket_t socket : acted_) {
      auto found = watches_.find(socket);
      if (found == watches_.end() || !found->second.wanted || !found->second.descriptor) continue;
      if (std::ranges::any_of(looks_, [socket](const pollfd& look) { return look.fd == socket; })) continue;
      short events = 0;
      if (found->second.wanted & CURL_POLL_IN) events |= POLLIN;
      if (found->second.wanted & CURL_POLL_OUT) events |= POLLOUT;
      looks_.push_back({socket, events, 0});
    }
    acted_.clear();
    if (!looks_.empty() && poll(looks_.data(), looks_.size(), 0) > 0) {
      for (const auto& look : looks_) {
        if (!look.revents) touched_.push_back(look.fd);
      }
    } else {
      for (const auto& look : looks_) touched_.push_back(look.fd);
      looks_.clear();
    }
    for (curl_socket_t socket : touched_) {
      auto found = watches_.find(socket);
      if (found == watches_.end() || !found->second.wanted) continue;
      if (!watch(found->second)) unwatchable.push_back(found->second.owner);
    }
    touched_.clear();
    if (looks_.empty()) break;
    for (const auto& ready : looks_) {
      // A socket that libcurl let go of meanwhile is not acted on.
      if (!ready.revents || !watches_.contains(ready.fd)) continue;
      int events = 0;
      if (ready.revents & (POLLIN | POLLHUP)) events |= CURL_CSELECT_IN;
      if (ready.revents & POLLOUT) events |= CURL_CSELECT_OUT;
      if (ready.revents & (POLLERR | POLLNVAL)) events |= CURL_CSELECT_ERR;
      act(ready.fd, events);
    }
  }
  // A socket the reactor refuses would never wake its transfer: that transfer fails now.
  for (CURL* easy : unwatchable) finish(easy, CURLE_RECV_ERROR);
  finish_done_transfers();
  if (round == rounds) {
    // Still busy: carry on later, letting other work on this thread run in between.
    asio::post(timer_.get_executor(), [weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        std::lock_guard lock(self->mutex_);
        if (!self->stopping_) self->settle();
      }
    });
  }
  schedule_timer();
}

void Loop::schedule_timer() {
  std::optional<Clock::time_point> wanted = curl_deadline_;
  if (idle_since_) {
    auto close_at = *idle_since_ + idle_timeout_;
    if (!wanted || close_at < *wanted) wanted = close_at;
  }
  // A later wish leaves the armed timer alone: when it fires, it re-arms for what is wanted then. So
  // the timer is seldom touched, although libcurl moves its deadline with every transfer.
  if (!wanted || (timer_armed_for_ && *timer_armed_for_ <= *wanted)) return;
  timer_armed_for_ = wanted;
  timer_.expires_at(*wanted);  // the earlier wait ends as aborted
  timer_.async_wait(
      [weak = weak_from_this(), generation = ++timer_generation_](const asio::error_code& error) {
        if (error) return;
        if (auto self = weak.lock()) self->on_timer_fired(generation);
      });
}

void Loop::on_timer_fired(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (stopping_ || generation != timer_generation_) return;
  timer_armed_for_.reset();
  auto now = Clock::now();
  if (curl_deadline_ && *curl_deadline_ <= now) act(CURL_SOCKET_TIMEOUT, 0);
  finish_done_transfers();
  if (active_.empty() && idle_since_ && *idle_since_ + idle_timeout_ <= now) close_idle_pool();
  settle();
}

void Loop::add(std::shared_ptr<Transfer> transfer) {
  std::lock_guard lock(mutex_);
  CURL* easy = transfer->easy;
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, on_open);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, on_close);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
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
  // here, on the caller's thread.
  act(CURL_SOCKET_TIMEOUT, 0);
  settle();
}

void Loop::abandon(std::shared_ptr<Transfer> transfer) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  if (active_.erase(transfer->easy) > 0) curl_multi_remove_handle(multi_, transfer->easy);
  settle();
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
  for (auto& [socket, watch] : watches_) forget(watch);
  watches_.clear();
  touched_.clear();
  acted_.clear();
  curl_multi_cleanup(multi_);  // closes the pooled connections through on_close
  curl_deadline_.reset();
  if (!make_multi()) std::abort();  // only memory exhaustion makes this fail
  pool_used_ = false;
  idle_since_.reset();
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
