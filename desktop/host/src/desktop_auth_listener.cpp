#include "desktop_auth_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

namespace desktop_auth {

namespace {

std::string system_error_text(int error) { return std::system_category().message(error); }

std::unexpected<std::string> failure(std::string_view prefix, int error) {
  return std::unexpected(std::string(prefix) + system_error_text(error));
}

bool set_read_timeout(int fd, std::chrono::steady_clock::duration timeout) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  timeval value{.tv_sec = static_cast<time_t>(micros / 1'000'000),
                .tv_usec = static_cast<suseconds_t>(micros % 1'000'000)};
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) == 0;
}

std::optional<std::size_t> read_piece(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::recv(fd, buffer, size, 0);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return std::nullopt;  // a time-out reads as EAGAIN
  }
}

// Closing a socket whose input has not all been read makes the kernel reset the connection, and the
// browser may then drop the page it was sent. So the sending side is shut first and whatever input
// has already arrived is read and dropped (without waiting for more).
void discard_unread_input(int fd) {
  ::shutdown(fd, SHUT_WR);
  std::array<char, CALLBACK_READ_PIECE> sink{};
  for (int round = 0; round < 64; ++round) {
    if (::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT) <= 0) return;
  }
}

// Reads one request from an accepted connection and answers it. Write failures are ignored: the
// waiting goes on (or ends with the parameters) whether the browser got its page or not.
CallbackAnswer serve_connection(int fd, std::string_view callback_path, std::string_view expected_state,
                                std::chrono::steady_clock::duration read_timeout) {
  CallbackAnswer answer{.page = INVALID_REQUEST_PAGE, .params = std::nullopt};
  if (set_read_timeout(fd, read_timeout)) {
    const ReadPiece read = [fd](char* buffer, std::size_t size) { return read_piece(fd, buffer, size); };
    answer = serve_callback_request(read, callback_path, expected_state);
  }
  (void)write_html_response(fd, answer.page.status, answer.page.title, answer.page.message);
  discard_unread_input(fd);
  return answer;
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

int Socket::release() { return std::exchange(fd_, -1); }

std::expected<CallbackListener, std::string> open_callback_listener() {
  constexpr std::string_view start_failed = "Could not start the local sign-in listener: ";
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return failure(start_failed, errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return failure(start_failed, errno);
  }
  if (::listen(socket.fd(), SOMAXCONN) != 0) return failure(start_failed, errno);

  const int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return failure("Could not configure the local sign-in listener: ", errno);
  }

  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return failure("Could not inspect the local sign-in listener: ", errno);
  }
  return CallbackListener{.socket = std::move(socket), .port = ntohs(bound.sin_port)};
}

std::expected<CallbackParams, std::string> wait_for_callback(
    Socket listener, std::string_view callback_path, std::string_view expected_state,
    const std::atomic<std::uint64_t>& generation_counter, std::uint64_t generation, CallbackTimings timings) {
  const auto deadline = std::chrono::steady_clock::now() + timings.deadline;
  for (;;) {
    if (generation_counter.load() != generation)
      return std::unexpected(std::string("Sign-in was cancelled."));
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected(std::string("Sign-in timed out. Try again."));
    }
    Socket connection(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.fd() < 0) {
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        std::this_thread::sleep_for(timings.idle_pause);
        continue;
      }
      // An interrupted call, or a connection that went away while queued: not the listener's fault.
      if (error == EINTR || error == ECONNABORTED) continue;
      return failure("The local sign-in listener failed: ", error);
    }
    // accept4 without SOCK_NONBLOCK: the connection is read in blocking mode, with a time-out.
    auto answer = serve_connection(connection.fd(), callback_path, expected_state, timings.read_timeout);
    if (answer.params) return std::move(*answer.params);
  }
}

std::expected<void, std::string> write_html_response(int connection, std::string_view status,
                                                     std::string_view title, std::string_view message) {
  const std::string response = render_html_response(status, title, message);
  std::string_view rest = response;
  while (!rest.empty()) {
    // MSG_NOSIGNAL: a browser that has gone away must not raise SIGPIPE in the host.
    const ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error_text(errno));
    }
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

}  // namespace desktop_auth
