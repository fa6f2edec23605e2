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
  // co_spawn keeps the function object alive in its own frame until the work has finished. The
  // lambda is named, not a temporary of the co_await expression: GCC 12 destroys such temporaries
  // twice.
  auto work = [fn = std::move(fn)]() mutable -> asio::awaitable<R> { co_return fn(); };
  auto pool = shared().blocking_pool().get_executor();
  co_return co_await asio::co_spawn(pool, std::move(work), asio::use_awaitable);
}

// Waits for `duration` on the awaiting coroutine's executor.
asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);

}  // namespace runtime
