#pragma once
// The sign-in's one-time loopback listener: opening it on 127.0.0.1 with a port the system chooses,
// and the wait for the browser's callback, which serves one connection at a time. The wait is
// asynchronous on the runtime's io_context, so no thread is held while it waits: the blocking pool
// stays free for the keychain and the URL opener however many sign-ins wait.
#include "desktop_auth_callback.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace desktop_auth {

// A socket descriptor, closed when the record goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  int fd() const { return fd_; }
  int release();

 private:
  int fd_ = -1;
};

struct CallbackListener {
  Socket socket;  // bound to 127.0.0.1, listening, non-blocking
  std::uint16_t port = 0;
};

// Binds, configures and inspects the listener, each step with its own message:
// "Could not start the local sign-in listener: {}", "Could not configure the local sign-in
// listener: {}", "Could not inspect the local sign-in listener: {}".
std::expected<CallbackListener, std::string> open_callback_listener();

struct CallbackTimings {
  std::chrono::steady_clock::duration deadline = std::chrono::seconds(600);
  // How often the wait looks at the generation counter.
  std::chrono::steady_clock::duration idle_pause = std::chrono::milliseconds(50);
  // The whole of one request, from its connection to its answer: a client that sends slowly gets
  // the invalid-request page when it is up, however often bytes trickle in.
  std::chrono::steady_clock::duration request_timeout = std::chrono::seconds(2);
};

// Waits for the callback request with the right path and state, answering every request with a
// result page. Ends with "Sign-in was cancelled." once `generation_counter` differs from
// `generation`, "Sign-in timed out. Try again." at the deadline (both within `idle_pause`, also while
// a connection is being served: that one then gets the invalid-request page), or "The local sign-in
// listener failed: {}". Owns the listener: it is closed when this returns, whatever the outcome.
// Run it on a strand: its operations race each other. The counter must outlive the wait.
asio::awaitable<std::expected<CallbackParams, std::string>> wait_for_callback(
    Socket listener, std::string callback_path, std::string expected_state,
    const std::atomic<std::uint64_t>& generation_counter, std::uint64_t generation,
    CallbackTimings timings = {});

// Writes one complete response with a result page; the error is the system's text of the first
// failed write.
std::expected<void, std::string> write_html_response(int connection, std::string_view status,
                                                     std::string_view title, std::string_view message);

}  // namespace desktop_auth
