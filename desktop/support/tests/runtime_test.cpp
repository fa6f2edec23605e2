/*
 * Checks that runtime::run_blocking takes work to another thread and brings its result back, and
 * that timers still fire while such work waits. The coroutines report through promises owned by
 * the test body, which blocks on their futures.
 */
#include "support/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Coroutines take their state as parameters: a capturing lambda would die before the coroutine ends.
asio::awaitable<void> blocking_round_trip(std::promise<std::pair<bool, int>>* done) {
  std::thread::id ran_on;
  // Capturing by reference works here because ran_on lives in the coroutine frame, which stays
  // suspended until the work has returned.
  auto work = [&ran_on] {
    ran_on = std::this_thread::get_id();
    return 41;
  };
  int value = co_await runtime::run_blocking(std::move(work));
  // This runs after the resume, so the comparison is between the thread of the work and the one
  // the coroutine continues on.
  done->set_value({ran_on != std::this_thread::get_id(), value + 1});
}

TEST(Runtime, BlockingWorkRunsOffTheWorkersAndResumesOnThem) {
  std::promise<std::pair<bool, int>> done;
  runtime::shared().spawn(blocking_round_trip(&done));
  auto [elsewhere, value] = done.get_future().get();
  EXPECT_TRUE(elsewhere);
  EXPECT_EQ(value, 42);
}

asio::awaitable<void> wait_blocking(std::shared_future<void> released, std::promise<void>* done) {
  auto wait = [released] { released.wait(); };
  co_await runtime::run_blocking(std::move(wait));
  done->set_value();
}

asio::awaitable<void> short_sleep(std::promise<void>* done) {
  co_await runtime::sleep_for(std::chrono::milliseconds(5));
  done->set_value();
}

TEST(Runtime, WorkersStayFreeWhileBlockingWorkWaits) {
  std::promise<void> release, slow_done, fast_done;
  // More blocked calls than workers: the timer task must still run.
  std::vector<std::promise<void>> more(3);
  // Shared, since four coroutines wait on it and each holds its own copy; the one set_value()
  // below wakes them all.
  auto released = release.get_future().share();
  runtime::shared().spawn(wait_blocking(released, &slow_done));
  for (auto& p : more) runtime::shared().spawn(wait_blocking(released, &p));
  runtime::shared().spawn(short_sleep(&fast_done));
  EXPECT_EQ(fast_done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  release.set_value();
  EXPECT_EQ(slow_done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  for (auto& p : more) EXPECT_EQ(p.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
