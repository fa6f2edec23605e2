#pragma once
// Inside the HTTP client: libcurl's multi handle behind one lock, its sockets waited for on the
// awaiting coroutines' own reactors, and results handed back to them through their executors.
#include "support/http_client.h"

#include <curl/curl.h>
#include <poll.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace http_client::detail {

// A value delivered once, from any thread, to at most one coroutine awaiting it.
template <class T>
class OneShot {
 public:
  void complete(T value) {
    std::move_only_function<void(T)> waiter;
    {
      std::lock_guard lock(mutex_);
      if (completed_) return;
      completed_ = true;
      if (!waiter_) {
        value_.emplace(std::move(value));
        return;
      }
      waiter = std::move(waiter_);
    }
    waiter(std::move(value));
  }

  bool completed() const {
    std::lock_guard lock(mutex_);
    return completed_;
  }

  asio::awaitable<T> wait() {
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(T)>(Initiate{this}, asio::use_awaitable);
  }

 private:
  struct Initiate {
    OneShot* self;
    template <class Handler>
    void operator()(Handler handler) {
      self->set_waiter(std::move(handler));
    }
  };

  template <class Handler>
  void set_waiter(Handler handler) {
    auto executor = asio::get_associated_executor(handler);
    // The awaiting coroutine always resumes through its executor, never inside the loop's thread.
    // Deferred rather than posted: when the value is ready at once, the coroutine resumes on the
    // thread that asked, instead of waking another worker for it.
    auto deliver = [handler = std::move(handler), executor](T value) mutable {
      auto resume = [handler = std::move(handler), value = std::move(value)]() mutable {
        std::move(handler)(std::move(value));
      };
      asio::defer(executor, std::move(resume));
    };
    std::optional<T> ready;
    {
      std::lock_guard lock(mutex_);
      if (value_) {
        ready = std::move(value_);
        value_.reset();
      } else {
        waiter_ = std::move(deliver);
        return;
      }
    }
    deliver(std::move(*ready));
  }

  mutable std::mutex mutex_;
  bool completed_ = false;
  std::optional<T> value_;
  std::move_only_function<void(T)> waiter_;
};

// One exchange of a request and its response (one hop of a redirect chain).
struct Transfer {
  Transfer() = default;
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  curl_slist* connect_to = nullptr;
  std::shared_ptr<const std::string> request_body;  // kept alive while libcurl may still send it
  char error_buffer[CURL_ERROR_SIZE] = {};
  // The awaiting coroutine's executor: the sockets of this exchange are waited for on its context.
  asio::any_io_executor executor;

  // Written under the loop's lock; read by the awaiting side once `head` has completed.
  std::uint16_t status = 0;
  std::vector<Header> headers;
  bool headers_complete = false;
  // Written under the loop's lock; handed over by `done`.
  std::string body;
  std::size_t max_body = 0;     // Options::max_body_size
  bool body_too_large = false;  // the body was refused for its size

  OneShot<std::expected<void, Error>> head;         // the final status line and headers arrived
  OneShot<std::expected<std::string, Error>> done;  // the exchange ended: the body, or why not
};

// libcurl's multi handle, driven through its socket interface without a thread of its own. A
// transfer starts on the thread that adds it (the request is written at once); its sockets are then
// waited for on the reactor of the awaiting coroutine's own context, so the answer is read, and the
// coroutine resumed, on the thread that saw it arrive. libcurl's timer runs on the shared runtime.
// Every multi call is made under `mutex_`.
class Loop : public std::enable_shared_from_this<Loop> {
 public:
  // `idle_timeout`: once no transfer has run for this long, the pooled connections are closed.
  static std::expected<std::shared_ptr<Loop>, std::string> start(std::chrono::milliseconds idle_timeout);
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  void add(std::shared_ptr<Transfer> transfer);
  // Stops a transfer whose result nobody waits for any more.
  void abandon(std::shared_ptr<Transfer> transfer);
  // An execution context shuts down: its descriptors are let go of before its reactor goes.
  void context_ended(const asio::execution_context* context);

 private:
  using Clock = std::chrono::steady_clock;

  // A socket libcurl waits on. The descriptor only watches: libcurl owns and closes the socket.
  struct Watch {
    curl_socket_t socket;
    int wanted = 0;  // CURL_POLL_IN, _OUT or _INOUT, as libcurl last said
    std::uint64_t generation = 0;
    CURL* owner = nullptr;           // the transfer that uses the socket now
    asio::any_io_executor executor;  // where that transfer's coroutine runs
    std::optional<asio::posix::stream_descriptor> descriptor;
    const asio::execution_context* context = nullptr;
    std::shared_ptr<const std::atomic<bool>> context_ended;  // set once that context shuts down
    bool waiting_in = false;
    bool waiting_out = false;
  };

  explicit Loop(std::chrono::milliseconds idle_timeout);
  static int on_socket(CURL* easy, curl_socket_t socket, int what, void* loop, void* socket_data);
  static curl_socket_t on_open(void* loop, curlsocktype purpose, curl_sockaddr* address);
  static int on_close(void* loop, curl_socket_t socket);
  static int on_timer(CURLM* multi, long timeout_ms, void* loop);
  bool make_multi();
  void on_ready(curl_socket_t socket, std::uint64_t generation, int event, bool failed);
  void on_timer_fired(std::uint64_t generation);
  // With `mutex_` held, outside any libcurl call:
  void act(curl_socket_t socket, int events);
  void settle();
  bool watch(Watch& watch);  // false when the reactor cannot wait on the socket
  void forget(Watch& watch);
  void schedule_timer();
  void finish_done_transfers();
  void finish(CURL* easy, CURLcode result);
  void close_idle_pool();

  const std::chrono::milliseconds idle_timeout_;
  std::mutex mutex_;
  CURLM* multi_ = nullptr;
  std::unordered_map<curl_socket_t, Watch> watches_;
  std::vector<curl_socket_t> touched_;  // sockets to (re)arm once the current call returns
  std::vector<curl_socket_t> acted_;    // sockets acted on: looked at again once armed
  std::vector<pollfd> looks_;
  // Connection sockets, opened and closed through the loop: their watches outlive the transfers, so a
  // pooled connection stays registered with the reactor between requests.
  std::unordered_set<curl_socket_t> connections_;
  std::uint64_t next_generation_ = 1;
  std::optional<Clock::time_point> curl_deadline_;  // when libcurl wants its time-out action
  asio::steady_timer timer_;
  // The timer is moved only to an earlier time; firing early just re-arms it for what is wanted then.
  std::optional<Clock::time_point> timer_armed_for_;
  std::uint64_t timer_generation_ = 0;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
  bool pool_used_ = false;  // a transfer ran since the pool was last closed
  std::optional<Clock::time_point> idle_since_;
  bool stopping_ = false;
};

// Sets up the easy handle of one hop. Fails for a request that cannot be sent as given. A `loopback`
// URL is sent without a proxy.
std::expected<void, Error> prepare(Transfer& transfer, const Options& options, const std::string& url,
                                   bool loopback, const std::string& method,
                                   const std::vector<Header>& headers,
                                   const std::shared_ptr<const std::string>& body,
                                   std::chrono::milliseconds timeout);

// The error of a failed exchange. `after_headers` tells a failure while the body was read.
Error error_of(CURLcode code, Transfer& transfer, bool after_headers);

}  // namespace http_client::detail
