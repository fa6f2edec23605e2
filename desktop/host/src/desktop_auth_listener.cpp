#include "desktop_auth_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

namespace desktop_auth {

namespace {

using namespace asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;
using asio::ip::tcp;
constexpr auto as_result = asio::experimental::as_tuple(asio::use_awaitable);

std::string system_error_text(int error) { return std::system_category().message(error); }

std::unexpected<std::string> failure(std::string_view prefix, int error) {
  return std::unexpected(std::string(prefix) + system_error_text(error));
}

// Why the wait must end now, if it must.
std::optional<std::string> ending(const std::atomic<std::uint64_t>& counter, std::uint64_t generation,
                                  Clock::time_point deadline) {
  if (counter.load() != generation) return "Sign-in was cancelled.";
  if (Clock::now() >= deadline) return "Sign-in timed out. Try again.";
  return std::nullopt;
}

// Completes, with the reason, once the wait must end; raced against each step of the wait.
asio::awaitable<std::string> until_ended(const std::atomic<std::uint64_t>& counter, std::uint64_t generation,
                                         Clock::time_point deadline, Clock::duration pause) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (;;) {
    if (auto why = ending(counter, generation, deadline)) co_return std::move(*why);
    timer.expires_at(std::min(Clock::now() + pause, deadline));
    auto [error] = co_await timer.async_wait(as_result);
    if (error == asio::error::operation_aborted) co_return std::string();  // the race was decided
  }
}

asio::awaitable<void> until(Clock::time_point at) {
  asio::steady_timer timer(co_await asio::this_coro::executor, at);
  co_await timer.async_wait(as_result);
}

CallbackAnswer page_alone(const ResultPage& result) { return {.page = result, .params = std::nullopt}; }

// Reads one request piece by piece and answers it (the pure core decides).
asio::awaitable<CallbackAnswer> read_request(tcp::socket& connection, std::string_view callback_path,
                                             std::string_view expected_state) {
  std::string received;
  std::array<char, CALLBACK_READ_PIECE> piece{};
  for (;;) {
    auto [error, count] = co_await connection.async_read_some(asio::buffer(piece), as_result);
    if (error == asio::error::eof) break;  // go on with what has been read
    if (error) co_return page_alone(INVALID_REQUEST_PAGE);
    received.append(piece.data(), count);
    const ReadProgress progress = read_progress(received);
    if (progress == ReadProgress::too_large) co_return page_alone(TOO_LARGE_PAGE);
    if (progress == ReadProgress::complete) break;
  }
  co_return answer_callback_request(received, callback_path, expected_state);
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

// Answers without waiting: the page goes out as far as the socket takes it at once. For a
// connection cut short by the end of the wait.
void answer_now(tcp::socket& connection, const ResultPage& result) {
  const std::string response = render_html_response(result.status, result.title, result.message);
  (void)::send(connection.native_handle(), response.data(), response.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  discard_unread_input(connection.native_handle());
}

// Reads one request and answers it, all within `request_timeout`: a request not complete by then
// gets the invalid-request page. Write failures are ignored: the waiting goes on (or ends with the
// parameters) whether the browser got its page or not.
asio::awaitable<CallbackAnswer> serve_connection(tcp::socket& connection, std::string_view callback_path,
                                                 std::string_view expected_state,
                                                 Clock::duration request_timeout) {
  const auto give_up = Clock::now() + request_timeout;
  // The races are named, not temporaries of the co_await expressions: GCC 12 destroys such
  // temporaries twice.
  auto reading = read_request(connection, callback_path, expected_state) || until(give_up);
  auto read = co_await std::move(reading);
  CallbackAnswer answer = read.index() == 0 ? std::get<0>(std::move(read)) : page_alone(INVALID_REQUEST_PAGE);
  const std::string response =
      render_html_response(answer.page.status, answer.page.title, answer.page.message);
  auto writing = asio::async_write(connection, asio::buffer(response), as_result) || until(give_up);
  co_await std::move(writing);
  discard_unread_input(connection.native_handle());
  co_return answer;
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

asio::awaitable<std::expected<CallbackParams, std::string>> wait_for_callback(
    Socket listener, std::string callback_path, std::string expected_state,
    const std::atomic<std::uint64_t>& generation_counter, std::uint64_t generation, CallbackTimings timings) {
  const auto deadline = Clock::now() + timings.deadline;
  const auto ended = [&] {
    return until_ended(generation_counter, generation, deadline, timings.idle_pause);
  };
  tcp::acceptor acceptor(co_await asio::this_coro::executor);
  asio::error_code assigned;
  acceptor.assign(tcp::v4(), listener.fd(), assigned);
  if (assigned) co_return std::unexpected("The local sign-in listener failed: " + assigned.message());
  listener.release();  // the acceptor closes it from here on

  for (;;) {
    if (auto why = ending(generation_counter, generation, deadline))
      co_return std::unexpected(std::move(*why));
    auto accepting = acceptor.async_accept(as_result) || ended();
    auto accepted = co_await std::move(accepting);
    if (accepted.index() == 1) co_return std::unexpected(std::get<1>(std::move(accepted)));
    auto [error, connection] = std::get<0>(std::move(accepted));
    if (error) co_return std::unexpected("The local sign-in listener failed: " + error.message());

    auto serving =
        serve_connection(connection, callback_path, expected_state, timings.request_timeout) || ended();
    auto served = co_await std::move(serving);
    if (served.index() == 1) {
      answer_now(connection, INVALID_REQUEST_PAGE);
      co_return std::unexpected(std::get<1>(std::move(served)));
    }
    if (auto& params = std::get<0>(served).params) co_return std::move(*params);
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
