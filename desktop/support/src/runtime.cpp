/*
 * Runs coroutines on a pool of threads that all drive one io context, next to a second pool for
 * blocking work, and prints to stderr what a task throws. shared() builds the process-wide
 * instance on first use.
 */
#include "support/runtime.h"

#include <cstdio>

namespace runtime {

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : guard_(asio::make_work_guard(io_)), blocking_(blocking_threads) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.emplace_back([this] { io_.run(); });
  }
}

Runtime::~Runtime() {
  // Dropping the guard alone would leave run() going until the pending work finished; stop() makes
  // it return early, so join() waits only for handlers already running.
  guard_.reset();
  io_.stop();
  for (auto& worker : workers_) worker.join();
  blocking_.stop();
  blocking_.join();
}

void Runtime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(io_, std::move(task), [](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "task failed\n");
    }
  });
}

Runtime& shared() {
  // Never destroyed: detached tasks may still be running while the process exits.
  static Runtime* instance = new Runtime(2, 8);
  return *instance;
}

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace runtime
