#pragma once
// An asynchronous lock with one holder: a coroutine waiting for it suspends instead of blocking its
// thread, and waiters get the lock in the order in which they asked.
#include <asio.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace api_client {

class AsyncMutex {
 public:
  // Resumes, on the awaiting coroutine's executor, once the lock is held. Pair with unlock().
  asio::awaitable<void> lock() {
    return asio::async_initiate<const asio::use_awaitable_t<>&, void()>(Initiate{this}, asio::use_awaitable);
  }

  // How many coroutines wait for the lock now.
  std::size_t waiting() const {
    std::lock_guard guard(mutex_);
    return waiters_.size();
  }

  void unlock() {
    std::move_only_function<void()> next;
    {
      std::lock_guard guard(mutex_);
      if (waiters_.empty()) {
        locked_ = false;
        return;
      }
      next = std::move(waiters_.front());  // the lock passes straight to the next waiter
      waiters_.pop_front();
    }
    next();
  }

 private:
  struct Initiate {
    AsyncMutex* self;
    template <class Handler>
    void operator()(Handler handler) {
      auto executor = asio::get_associated_executor(handler);
      // Deferred: a waiter that unlock() hands the lock to resumes after the unlocking handler, on
      // the unlocking thread, instead of waking another worker.
      auto resume = [handler = std::move(handler), executor]() mutable {
        asio::defer(executor, std::move(handler));
      };
      {
        std::lock_guard guard(self->mutex_);
        if (self->locked_) {
          self->waiters_.push_back(std::move(resume));
          return;
        }
        self->locked_ = true;
      }
      resume();
    }
  };

  mutable std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::move_only_function<void()>> waiters_;
};

// Unlocks when it goes out of scope, also when the coroutine holding it ends early.
class [[nodiscard]] AsyncLockGuard {
 public:
  explicit AsyncLockGuard(AsyncMutex& mutex) : mutex_(&mutex) {}
  ~AsyncLockGuard() { mutex_->unlock(); }
  AsyncLockGuard(const AsyncLockGuard&) = delete;
  AsyncLockGuard& operator=(const AsyncLockGuard&) = delete;

 private:
  AsyncMutex* mutex_;
};

}  // namespace api_client
