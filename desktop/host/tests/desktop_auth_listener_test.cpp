// The loopback listener over real sockets: one connection at a time, every request answered with a
// complete page and a closed connection, and the ways the waiting ends.
#include "desktop_auth_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <poll.h>
#include <support/runtime.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using desktop_auth::CALLBACK_REQUEST_LIMIT;
using desktop_auth::CallbackParams;
using testing::HasSubstr;

constexpr std::string_view PATH = "/auth/callback/abcdefghijklmnopqrstuvwxyz012345";
constexpr std::string_view STATE = "0123456789abcdefghijkl";
constexpr auto BOUND = std::chrono::seconds(20);  // no test waits longer than this for an answer

using WaitResult = std::expected<CallbackParams, std::string>;

desktop_auth::Socket connect_to(std::uint16_t port) {
  desktop_auth::Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
  timeval timeout{.tv_sec = 10, .tv_usec = 0};
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return socket;
}

bool connection_refused(std::uint16_t port) {
  desktop_auth::Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
         errno == ECONNREFUSED;
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ASSERT_GT(sent, 0);
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Everything the server sends until it closes the connection.
std::string read_to_end(int fd) {
  std::string received;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return received;
}

struct Response {
  std::string status_line;
  std::string head;
  std::string body;
};

// One request on a new connection, the whole response read until the server closes.
Response round_trip(std::uint16_t port, std::string_view request) {
  const auto socket = connect_to(port);
  EXPECT_GE(socket.fd(), 0);
  send_all(socket.fd(), request);
  const std::string raw = read_to_end(socket.fd());
  const auto head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos) return {.status_line = raw, .head = raw, .body = ""};
  return {.status_line = raw.substr(0, raw.find("\r\n")),
          .head = raw.substr(0, head_end + 2),
          .body = raw.substr(head_end + 4)};
}

// Connection: close and the page's exact length, on every answer.
void expect_complete(const Response& response, std::string_view status) {
  EXPECT_EQ(response.status_line, "HTTP/1.1 " + std::string(status));
  EXPECT_THAT(response.head, HasSubstr("\r\nConnection: close\r\n"));
  EXPECT_THAT(response.head,
              HasSubstr("\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\n"));
  EXPECT_TRUE(response.body.ends_with("</html>\n"));
}

std::string get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}
std::string callback(std::string_view query) { return get(std::string(PATH) + "?" + std::string(query)); }

// Runs a wait on a strand of the shared runtime, as the sign-in does.
std::future<WaitResult> spawn_wait(desktop_auth::Socket socket, const std::atomic<std::uint64_t>& counter,
                                   std::uint64_t generation, desktop_auth::CallbackTimings timings = {}) {
  auto wait = desktop_auth::wait_for_callback(std::move(socket), std::string(PATH), std::string(STATE),
                                              counter, generation, timings);
  return asio::co_spawn(asio::make_strand(runtime::shared().io()), std::move(wait), asio::use_future);
}

// A listener with its wait running on the runtime.
struct Waiting {
  std::atomic<std::uint64_t> counter{7};
  std::uint16_t port = 0;
  int listening_fd = -1;  // still owned by the wait; read only for its accept queue
  std::future<WaitResult> result;

  explicit Waiting(desktop_auth::CallbackTimings timings = {}) {
    auto listener = desktop_auth::open_callback_listener();
    EXPECT_TRUE(listener.has_value()) << listener.error();
    port = listener->port;
    listening_fd = listener->socket.fd();
    result = spawn_wait(std::move(listener->socket), counter, 7, timings);
  }
  ~Waiting() {
    counter = 0;                        // ends a wait a failed test left running
    if (result.valid()) result.wait();  // it reads the counter until it ends
  }

  // Connections the kernel has completed that the wait has not accepted yet (Linux reports a
  // listening socket's accept queue in tcpi_unacked).
  unsigned not_yet_accepted() const {
    tcp_info info{};
    socklen_t size = sizeof info;
    EXPECT_EQ(::getsockopt(listening_fd, IPPROTO_TCP, TCP_INFO, &info, &size), 0);
    return info.tcpi_unacked;
  }

  WaitResult finish() {
    if (result.wait_for(BOUND) != std::future_status::ready) {
      ADD_FAILURE() << "the wait did not end";
      counter = 0;
    }
    return result.get();
  }
};

TEST(WaitForCallback, AnswersEveryRequestUntilTheRightCallbackArrives) {
  Waiting waiting;
  const std::string state(STATE);
  expect_complete(round_trip(waiting.port, get("/")), "404 Not Found");
  expect_complete(round_trip(waiting.port, get("/favicon.ico")), "404 Not Found");
  const auto mismatch = round_trip(waiting.port, callback("code=old&state=an-older-sign-in"));
  expect_complete(mismatch, "400 Bad Request");
  EXPECT_THAT(mismatch.body, HasSubstr("<h1>Sign-in failed</h1>"));
  const auto post =
      round_trip(waiting.port, "POST " + std::string(PATH) + "?code=c&state=" + state + " HTTP/1.1\r\n\r\n");
  expect_complete(post, "400 Bad Request");
  EXPECT_THAT(post.body, HasSubstr("<h1>Sign-in request was invalid</h1>"));
  expect_complete(round_trip(waiting.port, "GET " + std::string(PATH) + "\r\n\r\n"), "400 Bad Request");

  const auto accepted = round_trip(waiting.port, callback("code=first&state=" + state + "&code=last"));
  expect_complete(accepted, "200 OK");
  EXPECT_THAT(accepted.body, HasSubstr("<h1>You&#39;re signed in to Trovena</h1>"));
  EXPECT_EQ(waiting.finish(), (CallbackParams{.code = "last", .state = state}));
  EXPECT_TRUE(connection_refused(waiting.port));
}

// A callback request of exactly `size` bytes.
std::string request_of_size(std::size_t size, std::string_view query) {
  std::string head = "GET " + std::string(PATH) + "?" + std::string(query) + " HTTP/1.1\r\nX-Padding: ";
  head.append(size - head.size() - 4, 'p');
  return head + "\r\n\r\n";
}

TEST(WaitForCallback, RefusesRequestsOverTheLimitAndKeepsWaiting) {
  Waiting waiting;
  const std::string query = "code=c&state=" + std::string(STATE);
  const auto too_large = round_trip(waiting.port, request_of_size(9000, query));
  expect_complete(too_large, "413 Payload Too Large");
  EXPECT_THAT(too_large.body, HasSubstr("<h1>Request was too large</h1>"));

  expect_complete(round_trip(waiting.port, request_of_size(8192, query)), "200 OK");
  EXPECT_EQ(waiting.finish(), (CallbackParams{.code = "c", .state = std::string(STATE)}));
}

TEST(WaitForCallback, ASilentClientGetsTheInvalidPageAfterTheReadTimeout) {
  Waiting waiting;  // the real 2-second read time-out
  const auto silent = connect_to(waiting.port);
  const std::string raw = read_to_end(silent.fd());
  EXPECT_TRUE(raw.starts_with("HTTP/1.1 400 Bad Request\r\n")) << raw;
  EXPECT_THAT(raw, HasSubstr("<h1>Sign-in request was invalid</h1>"));

  expect_complete(round_trip(waiting.port, callback("code=c&state=" + std::string(STATE))), "200 OK");
  EXPECT_TRUE(waiting.finish().has_value());
}

TEST(WaitForCallback, AClientThatLeavesBeforeItsAnswerDoesNotStopTheWaiting) {
  Waiting waiting;
  {
    const auto leaving = connect_to(waiting.port);
    send_all(leaving.fd(), callback("code=c&state=wrong"));
    linger reset{.l_onoff = 1, .l_linger = 0};  // close with a reset: the answer's write fails
    ::setsockopt(leaving.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  expect_complete(round_trip(waiting.port, callback("code=c&state=" + std::string(STATE))), "200 OK");
  EXPECT_TRUE(waiting.finish().has_value());
}

TEST(WaitForCallback, EndsOnCancellationDeadlineOrListenerFailureAndClosesTheListener) {
  {
    Waiting idle;
    idle.counter.fetch_add(1);
    EXPECT_EQ(idle.finish(), std::unexpected(std::string("Sign-in was cancelled.")));
    EXPECT_TRUE(connection_refused(idle.port));
  }
  {
    // Cancelled while a connection is served: that connection is answered first.
    // The silent connection queues behind a first one; once the first has its answer, the wait
    // takes the silent one at once and holds it for the read time-out.
    Waiting serving;
    const auto first = connect_to(serving.port);
    send_all(first.fd(), get("/"));
    const auto silent = connect_to(serving.port);
    EXPECT_TRUE(read_to_end(first.fd()).starts_with("HTTP/1.1 404 Not Found\r\n"));
    const auto until = std::chrono::steady_clock::now() + BOUND;
    while (serving.not_yet_accepted() != 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(serving.not_yet_accepted(), 0u) << "the wait never took the silent connection";
    serving.counter.fetch_add(1);
    EXPECT_TRUE(read_to_end(silent.fd()).starts_with("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_EQ(serving.finish(), std::unexpected(std::string("Sign-in was cancelled.")));
    EXPECT_TRUE(connection_refused(serving.port));
  }
  {
    Waiting short_deadline({.deadline = std::chrono::milliseconds(100)});
    EXPECT_EQ(short_deadline.finish(), std::unexpected(std::string("Sign-in timed out. Try again.")));
    EXPECT_TRUE(connection_refused(short_deadline.port));
  }
  {
    // A socket that never listens: accept fails with the system's own text.
    desktop_auth::Socket unbound(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    std::atomic<std::uint64_t> counter{1};
    auto failed = spawn_wait(std::move(unbound), counter, 1);
    ASSERT_EQ(failed.wait_for(BOUND), std::future_status::ready);
    EXPECT_EQ(failed.get(),
              std::unexpected(std::string("The local sign-in listener failed: Invalid argument")));
  }
}

// Sends `request` a byte at a time, one every `pause`, until the server answers or closes; gives
// what it answered.
std::string drip(std::uint16_t port, std::string_view request, std::chrono::milliseconds pause) {
  const auto socket = connect_to(port);
  for (const char byte : request) {
    if (::send(socket.fd(), &byte, 1, MSG_NOSIGNAL) != 1) break;
    pollfd answered{.fd = socket.fd(), .events = POLLIN, .revents = 0};
    if (::poll(&answered, 1, static_cast<int>(pause.count())) > 0) break;
  }
  return read_to_end(socket.fd());
}

// The time-out bounds a request as a whole, not each read: bytes that keep trickling in do not
// hold the listener beyond it.
TEST(WaitForCallback, AClientThatSendsSlowlyGetsTheInvalidPageWhenItsRequestTimeIsUp) {
  Waiting waiting({.request_timeout = std::chrono::milliseconds(300)});
  std::string endless = "GET / HTTP/1.1\r\nX-Slow: ";
  endless.append(CALLBACK_REQUEST_LIMIT,
                 'a');  // never complete, and far longer than the time-out lets it send
  const std::string raw = drip(waiting.port, endless, std::chrono::milliseconds(20));
  EXPECT_TRUE(raw.starts_with("HTTP/1.1 400 Bad Request\r\n")) << raw;
  EXPECT_THAT(raw, HasSubstr("<h1>Sign-in request was invalid</h1>"));

  expect_complete(round_trip(waiting.port, callback("code=c&state=" + std::string(STATE))), "200 OK");
  EXPECT_TRUE(waiting.finish().has_value());
}

// A cancellation or the deadline ends the wait at its next look at the counter, not once the
// connection being served is done: that connection gets the invalid-request page.
TEST(WaitForCallback, CancellationAndDeadlineEndTheWaitWhileASlowClientIsServed) {
  struct Case {
    std::string what;
    desktop_auth::CallbackTimings timings;
    bool cancel;
    std::string error;
  };
  const Case cases[] = {
      {"cancelled", {.request_timeout = std::chrono::hours(1)}, true, "Sign-in was cancelled."},
      {"deadline",
       {.deadline = std::chrono::milliseconds(500), .request_timeout = std::chrono::hours(1)},
       false,
       "Sign-in timed out. Try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Waiting waiting(c.timings);
    const auto slow = connect_to(waiting.port);
    send_all(slow.fd(), "GET / HTT");
    const auto until = std::chrono::steady_clock::now() + BOUND;
    while (waiting.not_yet_accepted() != 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(waiting.not_yet_accepted(), 0u) << "the wait never took the slow connection";
    if (c.cancel) waiting.counter.fetch_add(1);
    EXPECT_EQ(waiting.finish(), std::unexpected(c.error));
    EXPECT_TRUE(read_to_end(slow.fd()).starts_with("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_TRUE(connection_refused(waiting.port));
  }
}

}  // namespace
