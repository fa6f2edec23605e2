#pragma once
// The process's asynchronous runtime: an Asio io_context run by a few worker threads for tasks and
// timers, and a separate thread pool for blocking work (keychain calls, socket waits, file writes).
#include <asio.hpp>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace runtime {

class Runtime {
 public:
  Runtime(std::size_t workers, std::size_t blocking_threads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& io() { return io_; }
  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Starts a detached task. An exception escaping the task is reported on standard error; tasks are
  // expected to turn their failures into values before that.
  void spawn(asio::awaitable<void> task);

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
};

// The process-wide runtime, created on first use (two workers, eight blocking threads).
Runtime& shared();

// Runs `fn` on the shared runtime's blocking pool and resumes the awaiting coroutine on its own
// executor with the result. The worker thread is free while `fn` runs.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> run_blocking(F fn) {
  using R = std::invoke_result_t<F&>;
  auto& pool = shared().blocking_pool();
  if constexpr (std::is_void_v<R>) {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [&pool, fn = std::move(fn)](auto handler) mutable {
          asio::post(pool, [fn = std::move(fn), handler = std::move(handler)]() mutable {
            fn();
            auto home = asio::get_associated_executor(handler);
            asio::post(home, std::move(handler));
          });
        },
        asio::use_awaitable);
  } else {
    // The result travels in an optional so R need not be default-constructible.
    auto result = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::shared_ptr<std::optional<R>>)>(
        [&pool, fn = std::move(fn)](auto handler) mutable {
          asio::post(pool, [fn = std::move(fn), handler = std::move(handler)]() mutable {
            auto value = std::make_shared<std::optional<R>>(fn());
            auto home = asio::get_associated_executor(handler);
            asio::post(home, [handler = std::move(handler), value]() mutable { std::move(handler)(value); });
          });
        },
        asio::use_awaitable);
    co_return std::move(**result);
  }
}

// Waits for `duration` on the awaiting coroutine's executor.
asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);

}  // namespace runtime
