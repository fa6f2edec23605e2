#pragma once
// Inside the HTTP client: libcurl's multi handle behind one lock, a thread that polls its sockets, and
// results handed back to the awaiting coroutines through their executors.
#include "support/http_client.h"

#include <curl/curl.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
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
  std::string request_body;
  char error_buffer[CURL_ERROR_SIZE] = {};

  // Written under the loop's lock; read by the awaiting side once `head` has completed.
  std::uint16_t status = 0;
  std::vector<Header> headers;
  bool headers_complete = false;
  // Written under the loop's lock; handed over by `done`.
  std::string body;

  OneShot<std::expected<void, Error>> head;         // the final status line and headers arrived
  OneShot<std::expected<std::string, Error>> done;  // the exchange ended: the body, or why not
};

// libcurl's multi handle, driven through its socket interface. A transfer starts on the thread
// that adds it (the request is written at once); one thread of the loop's own then polls the sockets
// libcurl names (level-triggered) and carries the exchange on. Every multi call is made under `mutex_`.
class Loop {
 public:
  // `idle_timeout`: once no transfer has run for this long, the pooled connections are closed.
  static std::expected<std::shared_ptr<Loop>, std::string> start(std::chrono::milliseconds idle_timeout);
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  void add(std::shared_ptr<Transfer> transfer);
  // Stops a transfer whose result nobody waits for any more.
  void abandon(std::shared_ptr<Transfer> transfer);

 private:
  using Clock = std::chrono::steady_clock;

  Loop(int wake_fd, std::chrono::milliseconds idle_timeout);
  static int on_socket(CURL* easy, curl_socket_t socket, int what, void* loop, void* socket_data);
  static int on_timer(CURLM* multi, long timeout_ms, void* loop);
  bool make_multi();
  void run();
  void wake();
  // With `mutex_` held:
  void act(curl_socket_t socket, int events);
  void finish_done_transfers();
  void finish(CURL* easy, CURLcode result);
  void close_idle_pool();

  const int wake_fd_;  // an eventfd: other threads wake the poll through it
  const std::chrono::milliseconds idle_timeout_;
  std::mutex mutex_;
  CURLM* multi_ = nullptr;
  std::unordered_map<curl_socket_t, int> sockets_;  // what libcurl waits for: CURL_POLL_IN, _OUT, _INOUT
  std::optional<Clock::time_point> timer_;          // when libcurl wants its time-out action
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
  bool pool_used_ = false;  // a transfer ran since the pool was last closed
  std::optional<Clock::time_point> idle_since_;
  bool stopping_ = false;
  std::thread thread_;
};

// Sets up the easy handle of one hop. Fails for a request that cannot be sent as given.
std::expected<void, Error> prepare(Transfer& transfer, const Options& options, const std::string& url,
                                   const std::string& method, const std::vector<Header>& headers,
                                   const std::optional<std::string>& body, std::chrono::milliseconds timeout);

// The error of a failed exchange. `after_headers` tells a failure while the body was read.
Error error_of(CURLcode code, Transfer& transfer, bool after_headers);

}  // namespace http_client::detail
