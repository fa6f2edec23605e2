// The HTTP client against real servers on loopback: plain and TLS cpp-httplib servers, and a scripted
// server for the faults (stalls, early closes) that a well-behaved server never shows.
#include "support/http_client.h"
#include "support/runtime.h"
#include "test_servers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <future>
#include <set>

namespace {

using http_client::Client;
using http_client::Error;
using http_client::Header;
using http_client::Request;
using test_servers::Running;
using test_servers::ScriptedServer;
using testing::HasSubstr;

// What a test looks at after one exchange (plain data: the coroutine's result must be copyable).
struct Fetched {
  // If `error` is set, the other fields keep their defaults. Otherwise status, URL and headers are
  // filled in and exactly one of `body` and `body_error` is set.
  std::optional<Error> error;  // send failed
  std::uint16_t status = 0;
  std::string url;
  std::vector<Header> headers;
  std::optional<std::string> body;
  std::optional<Error> body_error;  // reading the body failed
};

// Client and request are taken by value so that the coroutine's frame owns them: it goes on
// running after the caller's expression has ended.
asio::awaitable<Fetched> fetch_with(std::shared_ptr<Client> client, Request request) {
  Fetched out;
  auto response = co_await client->send(std::move(request));
  if (!response) {
    out.error = response.error();
    co_return out;
  }
  out.status = response->status();
  out.url = response->url();
  out.headers = response->headers();
  // Headers come first and the body is a second step with errors of its own, so a response can
  // have a status and still fail here.
  auto body = co_await response->body();
  if (body) {
    out.body = std::move(*body);
  } else {
    out.body_error = body.error();
  }
  co_return out;
}

// Starts the task on the shared runtime and blocks the calling thread until it is done. It is
// meant for the test's thread: called from the runtime's own, it could block the very work it
// waits for.
template <class T>
T run(asio::awaitable<T> task) {
  std::promise<T> promise;
  // After an exception the value is only a default-constructed T, so the error is looked at first
  // and rethrown by get().
  asio::co_spawn(runtime::shared().io(), std::move(task), [&promise](std::exception_ptr error, T value) {
    if (error) {
      promise.set_exception(error);
    } else {
      promise.set_value(std::move(value));
    }
  });
  return promise.get_future().get();
}

// value() throws if the client cannot be created, which ends the test there.
std::shared_ptr<Client> make_client(http_client::Options options = {}) {
  return Client::create(options).value();
}

// One limit for the whole exchange: the tests below use it both for an answer that never comes and
// for a body that stalls.
http_client::Options total_timeout(std::chrono::milliseconds timeout) {
  http_client::Options options;
  options.total_timeout = timeout;
  return options;
}

http_client::Options trusting(const std::string& ca_file) {
  http_client::Options options;
  options.ca_file = ca_file;
  return options;
}

Fetched fetch(const std::shared_ptr<Client>& client, Request request) {
  return run(fetch_with(client, std::move(request)));
}

// Names are compared byte for byte, case included, and the first match wins. Two headers that are
// both absent compare equal, so a test that compares two lookups needs the header to be present.
std::optional<std::string> header_of(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (header.name == name) return header.value;
  }
  return std::nullopt;
}

// Answers every method on every path that `routes` leaves alone with what it received.
std::unique_ptr<httplib::Server> echo_server(
    const std::function<void(httplib::Server&)>& routes = {},
    std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>()) {
  // The server tries handlers in the order they were added, so special routes go in before the
  // catch-all patterns below, which would otherwise take every request.
  if (routes) routes(*server);
  // The answer is the request line, one "name: value" line per header, an empty line and the body.
  // A test can thus look for "GET /end\n", or check that the text ends with "\n\n" and the body it
  // sent.
  auto echo = [](const httplib::Request& request, httplib::Response& response) {
    std::string text = request.method + " " + request.target + "\n";
    for (const auto& [name, value] : request.headers) {
      // The server library adds these entries to the headers itself; the client never sent them.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
        continue;
      text += name + ": " + value + "\n";
    }
    text += "\n" + request.body;
    // The client's port identifies its connection: two answers with the same value came over the
    // same one.
    response.set_header("X-Remote-Port", std::to_string(request.remote_port));
    response.set_content(text, "text/plain; charset=utf-8");
  };
  server->Get(".*", echo);
  server->Post(".*", echo);
  server->Put(".*", echo);
  server->Patch(".*", echo);
  server->Delete(".*", echo);
  return server;
}

TEST(HttpClient, SendsTheRequestAsGivenAndNothingMore) {
  Running server(echo_server());
  auto client = make_client();
  auto fetched = fetch(client, {"GET", server.url("/a/b?c=d"), {{"Accept", "application/json"}}, {}});
  ASSERT_FALSE(fetched.error) << fetched.error->description();
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.url, server.url("/a/b?c=d"));
  EXPECT_EQ(header_of(fetched.headers, "Content-Type"), "text/plain; charset=utf-8");
  ASSERT_TRUE(fetched.body);
  EXPECT_THAT(*fetched.body, HasSubstr("GET /a/b?c=d\n"));
  EXPECT_THAT(*fetched.body, HasSubstr("Accept: application/json\n"));
  // libcurl can add headers of its own accord. The caller has to see none of these three, as it
  // asked for none of them.
  EXPECT_THAT(*fetched.body, testing::Not(HasSubstr("Accept-Encoding")));
  EXPECT_THAT(*fetched.body, testing::Not(HasSubstr("Cookie")));
  EXPECT_THAT(*fetched.body, testing::Not(HasSubstr("Expect")));
}

TEST(HttpClient, MethodsAndBodies) {
  // Gives the same answer whatever it is asked and keeps the raw text of each request, so the
  // checks see the exact bytes, line ends included.
  ScriptedServer server("HTTP/1.1 204 No Content\r\n\r\n", false);
  auto client = make_client();
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::vector<std::string> expected;  // lines the request must hold
    std::vector<std::string> absent;
  };
  // A body is sent with any method and its length announced: {"q":1} is 7 bytes. Without a body,
  // POST still says Content-Length: 0, while GET and DELETE say nothing. No Content-Type is made
  // up, although libcurl by default labels POST data as a form.
  const Case cases[] = {
      {"GET", std::nullopt, {"GET /x HTTP/1.1\r\n", "X-Empty:\r\n"}, {"Content-Length", "Content-Type"}},
      {"GET",
       R"({"q":1})",
       {"GET /x HTTP/1.1\r\n", "Content-Length: 7\r\n", "\r\n\r\n{\"q\":1}"},
       {"Content-Type"}},
      {"POST", std::nullopt, {"POST /x HTTP/1.1\r\n", "Content-Length: 0\r\n"}, {"Content-Type"}},
      {"PATCH", "[]", {"PATCH /x HTTP/1.1\r\n", "Content-Length: 2\r\n", "\r\n\r\n[]"}, {}},
      {"DELETE", std::nullopt, {"DELETE /x HTTP/1.1\r\n"}, {"Content-Length"}},
      {"DELETE", "{}", {"DELETE /x HTTP/1.1\r\n", "Content-Length: 2\r\n", "\r\n\r\n{}"}, {}},
  };
  for (const auto& c : cases) {
    // An empty value is a case of its own: libcurl takes "Name:" in its header list as an order to
    // leave the header out, yet the line has to reach the server.
    auto fetched = fetch(client, {c.method, server.url("/x"), {{"X-Empty", ""}}, c.body});
    ASSERT_FALSE(fetched.error) << fetched.error->description();
    EXPECT_EQ(fetched.status, 204);
    // One fetch ends before the next begins, so the last recorded request belongs to this case.
    std::string request = server.requests().back();
    for (const auto& line : c.expected) EXPECT_THAT(request, HasSubstr(line)) << c.method;
    for (const auto& line : c.absent) EXPECT_THAT(request, testing::Not(HasSubstr(line))) << c.method;
  }
}

TEST(HttpClient, ConsecutiveRequestsReuseTheConnectionAndOverlappingOnesAllComplete) {
  Running server(echo_server(), "http", 48);
  auto client = make_client();
  // The first body has been read to its end before the second request starts, which is what leaves
  // the connection free for reuse.
  auto first = fetch(client, {"GET", server.url("/one"), {}, {}});
  auto second = fetch(client, {"GET", server.url("/two"), {}, {}});
  ASSERT_TRUE(first.body && second.body);
  EXPECT_EQ(header_of(first.headers, "X-Remote-Port"), header_of(second.headers, "X-Remote-Port"));

  // All forty are started before any is waited for, so that they overlap. They may finish in any
  // order; each future still yields its own answer.
  std::vector<std::future<Fetched>> pending;
  for (int i = 0; i < 40; ++i) {
    pending.push_back(asio::co_spawn(
        runtime::shared().io(), fetch_with(client, {"GET", server.url("/n/" + std::to_string(i)), {}, {}}),
        asio::use_future));
  }
  for (int i = 0; i < 40; ++i) {
    auto fetched = pending[i].get();
    ASSERT_TRUE(fetched.body) << (fetched.error ? fetched.error->description()
                                                : fetched.body_error->description());
    // The line end is part of the match, or "/n/1" would also be found in "/n/10".
    EXPECT_THAT(*fetched.body, HasSubstr("GET /n/" + std::to_string(i) + "\n"));
  }
}

// The sockets are waited for where the awaiting task runs: a pooled connection moves between tasks
// of different io_contexts, and bodies larger than one read or one write travel whole either way.
TEST(HttpClient, APooledConnectionServesTasksOfAnyContextWithLargeBodies) {
  // One connection for all eight requests (the server's default closes it after five).
  Running server(echo_server([](httplib::Server& server) { server.set_keep_alive_max_count(100); }));
  auto client = make_client();
  // 3 MiB, or 3,145,728 bytes: too much for a single read or write on a socket.
  const std::string large(3 << 20, 'x');
  // Runs one request on a context that lives only for this call. run() returns once the context
  // has no work left, so the result is ready by then, and the connection has to outlive the
  // context it was last used on.
  auto on_own_context = [&](Request request) {
    asio::io_context io;
    auto fetched = asio::co_spawn(io, fetch_with(client, std::move(request)), asio::use_future);
    io.run();
    return fetched.get();
  };
  std::vector<Fetched> answers;
  answers.push_back(fetch(client, {"POST", server.url("/a"), {}, large}));
  answers.push_back(on_own_context({"POST", server.url("/b"), {}, large}));
  answers.push_back(fetch(client, {"POST", server.url("/c"), {}, large}));
  answers.push_back(on_own_context({"GET", server.url("/d"), {}, {}}));
  {
    // A context that runs request after request: the idle connection stays registered with it in
    // between, and is let go of when the context ends, before the next task's context takes it.
    asio::io_context kept;
    for (const char* path : {"/e", "/f"}) {
      auto fetched =
          asio::co_spawn(kept, fetch_with(client, {"GET", server.url(path), {}, {}}), asio::use_future);
      // A context whose run() has returned counts as stopped. Without the restart the second run()
      // would return at once and get() would wait for ever.
      kept.restart();
      kept.run();
      answers.push_back(fetched.get());
    }
  }
  answers.push_back(fetch(client, {"POST", server.url("/g"), {}, large}));
  answers.push_back(on_own_context({"GET", server.url("/h"), {}, {}}));
  for (const auto& fetched : answers) {
    ASSERT_TRUE(fetched.body) << (fetched.error ? fetched.error->description()
                                                : fetched.body_error->description());
    // One port across all the answers shows that no task opened a connection of its own.
    EXPECT_EQ(header_of(fetched.headers, "X-Remote-Port"), header_of(answers[0].headers, "X-Remote-Port"));
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(answers[i].body->ends_with("\n\n" + large)) << i;
}

TEST(HttpClient, PooledConnectionsAreClosedOnceIdleForTheIdleTimeout) {
  // The server holds its connections open after answering, so a close can only come from the
  // client.
  ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true);
  http_client::Options options;
  options.idle_timeout = std::chrono::seconds(1);
  auto client = make_client(options);
  EXPECT_EQ(fetch(client, {"GET", server.url("/one"), {}, {}}).body, "ok");
  EXPECT_EQ(fetch(client, {"GET", server.url("/two"), {}, {}}).body, "ok");
  // Both requests went over one connection, so it was kept and reused before its idle time ran
  // out.
  EXPECT_EQ(server.accepted(), 1);
  // Nothing more is sent: the client closes the idle connection by itself.
  for (int i = 0; i < 500 && server.closed_by_client() == 0; ++i) {
    // Polls for up to 500 times 20 ms, ten seconds in all, against an idle timeout of one second.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(server.closed_by_client(), 1);
  EXPECT_EQ(fetch(client, {"GET", server.url("/three"), {}, {}}).body, "ok");
  // The closed connection is not tried again: the third request opens a second one.
  EXPECT_EQ(server.accepted(), 2);
}

// A chain of `hops` redirects on one server, ending at /end; /away-{n} redirects to the other server.
void add_redirects(httplib::Server& server, int status) {
  // /hop/n counts down to /hop/0, which leads to /end, so it takes n + 1 redirects. /hop/2, for
  // example, goes to /hop/1, /hop/0 and /end. /end has no route here and falls to the echo.
  server.Get(R"(/hop/(\d+))", [status](const httplib::Request& request, httplib::Response& response) {
    int left = std::stoi(request.matches[1]);
    response.status = status;
    response.set_header("Location", left == 0 ? "/end" : "/hop/" + std::to_string(left - 1));
  });
}

TEST(HttpClient, FollowsAtMostTenRedirects) {
  Running server(echo_server([](httplib::Server& server) { add_redirects(server, 302); }));
  auto client = make_client();

  // /hop/9 takes ten redirects to reach /end.
  auto ten = fetch(client, {"GET", server.url("/hop/9"), {}, {}});
  ASSERT_FALSE(ten.error) << ten.error->description();
  EXPECT_EQ(ten.status, 200);
  EXPECT_EQ(ten.url, server.url("/end"));

  // One redirect more: ten lead from /hop/10 to /hop/0, and the eleventh, to /end, is refused. The
  // caller gets an error, not the last redirect response.
  auto eleven = fetch(client, {"GET", server.url("/hop/10"), {}, {}});
  ASSERT_TRUE(eleven.error);
  EXPECT_EQ(eleven.error->kind, Error::Kind::redirect);
  EXPECT_EQ(eleven.error->causes, std::vector<std::string>{"too many redirects"});
}

TEST(HttpClient, RedirectsChangeTheMethodAsBrowsersDo) {
  struct Case {
    int status;
    std::string method;
    std::string expected_method;
    bool keeps_body;
  };
  // 301 and 302 turn only a POST into a GET, so PATCH survives a 302. 303 turns PATCH into GET as
  // well. 307 and 308 keep both method and body.
  const Case cases[] = {
      {301, "POST", "GET", false},     {302, "POST", "GET", false},   {303, "POST", "GET", false},
      {303, "PATCH", "GET", false},    {302, "PATCH", "PATCH", true}, {307, "POST", "POST", true},
      {308, "DELETE", "DELETE", true},
  };
  for (const auto& c : cases) {
    Running server(echo_server([status = c.status](httplib::Server& server) {
      auto redirect = [status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_header("Location", "/target");
      };
      server.Post("/start", redirect);
      server.Patch("/start", redirect);
      server.Delete("/start", redirect);
    }));
    auto fetched = fetch(
        make_client(), {c.method, server.url("/start"), {{"Content-Type", "application/json"}}, "{\"a\":1}"});
    ASSERT_TRUE(fetched.body) << c.status << " " << c.method;
    EXPECT_THAT(*fetched.body, testing::StartsWith(c.expected_method + " /target\n"))
        << c.status << " " << c.method;
    EXPECT_EQ(fetched.body->ends_with("\n\n{\"a\":1}"), c.keeps_body) << c.status << " " << c.method;
    // The body's Content-Type shares its fate: a request that lost its body must not go on
    // describing one.
    EXPECT_EQ(fetched.body->find("Content-Type: application/json") != std::string::npos, c.keeps_body);
  }
}

TEST(HttpClient, AuthorizationStaysWithItsHostAndPort) {
  // Each server redirects to the other, but this one is built before the second has a port. The
  // handler holds a reference and reads the number when a request comes in, so it must be set
  // before the first fetch.
  int server_port = 0;
  Running other(echo_server([&server_port](httplib::Server& other) {
    other.Get("/bounce", [&server_port](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("http://127.0.0.1:" + std::to_string(server_port) + "/back");
    });
  }));
  Running server(echo_server([&other](httplib::Server& server) {
    server.Get("/same",
               [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/end"); });
    server.Get("/away", [&other](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(other.url("/bounce"));
    });
  }));
  server_port = server.port();
  auto client = make_client();
  const std::vector<Header> headers{{"Authorization", "Bearer secret"}, {"X-Kept", "yes"}};

  // A redirect within the same host and port keeps the token.
  auto same = fetch(client, {"GET", server.url("/same"), headers, {}});
  ASSERT_TRUE(same.body);
  EXPECT_THAT(*same.body, HasSubstr("GET /end\n"));
  EXPECT_THAT(*same.body, HasSubstr("Authorization: Bearer secret\n"));

  // Away to another port and back again: once dropped, it stays dropped.
  auto away = fetch(client, {"GET", server.url("/away"), headers, {}});
  ASSERT_TRUE(away.body);
  // The way leads from /away to /bounce on the other server and back to /back on the first. The
  // last hop is at the original host and port again, and still goes without the token.
  EXPECT_EQ(away.url, server.url("/back"));
  EXPECT_THAT(*away.body, testing::Not(HasSubstr("Authorization")));
  // Only the credentials are dropped; other headers travel on.
  EXPECT_THAT(*away.body, HasSubstr("X-Kept: yes\n"));
}

TEST(HttpClient, CredentialsFollowARedirectOnlyToTheSameHostAndPort) {
  struct Case {
    std::string from;
    std::string to;
    bool forwards;
  };
  const Case cases[] = {
      {"https://api.example.com/a", "https://api.example.com/b", true},
      {"https://api.example.com/a", "https://api.example.com:443/b", true},  // the default port, written out
      {"http://api.example.com:8080/a", "https://api.example.com:8080/b", true},
      {"http://api.example.com/a", "https://api.example.com/b", false},  // 80 and 443
      {"https://api.example.com/a", "https://api.example.com:8443/b", false},
      {"https://api.example.com/a", "https://other.example.com/b", false},
      {"https://api.example.com:8443/a", "http://api.example.com:8443/b", false},  // never down to plain http
      {"http://127.0.0.1:3800/a", "http://localhost:3800/b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(http_client::forwards_credentials(url::parse(c.from).value(), url::parse(c.to).value()),
              c.forwards)
        << c.from << " -> " << c.to;
  }
}

TEST(HttpClient, RedirectsThatCannotBeFollowed) {
  struct Case {
    std::string location;
    std::string cause;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1/file", "URL scheme is not allowed"},
      {"http://[::1", ""},  // the URL parser's own text
  };
  for (const auto& c : cases) {
    ScriptedServer server("HTTP/1.1 302 Found\r\nLocation: " + c.location + "\r\nContent-Length: 0\r\n\r\n",
                          false);
    auto fetched = fetch(make_client(), {"GET", server.url("/"), {}, {}});
    ASSERT_TRUE(fetched.error) << c.location;
    // The failure is reported as a redirect error, although the first exchange itself went well.
    EXPECT_EQ(fetched.error->kind, Error::Kind::redirect);
    ASSERT_EQ(fetched.error->causes.size(), 1u);
    // An empty cause in the table means that the wording is left open; the check below still asks
    // for some text.
    if (!c.cause.empty()) {
      EXPECT_EQ(fetched.error->causes[0], c.cause);
    }
    EXPECT_FALSE(fetched.error->causes[0].empty());
  }
  // A redirect status without Location is the final response.
  ScriptedServer bare("HTTP/1.1 301 Moved Permanently\r\nContent-Length: 2\r\n\r\nhi", false);
  auto fetched = fetch(make_client(), {"GET", bare.url("/"), {}, {}});
  EXPECT_EQ(fetched.status, 301);
  EXPECT_EQ(fetched.body, "hi");
}

TEST(HttpClient, TlsIsVerifiedAgainstTheTrustStore) {
  test_servers::TestCa ca;
  Running secure(echo_server({}, ca.make_server()), "https");
  // The redirect from plain http to https makes the client verify a certificate in the middle of a
  // chain, not just on a first request.
  Running plain(echo_server([&secure](httplib::Server& server) {
    server.Get("/upgrade", [&secure](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(secure.url("/secure"));
    });
  }));

  auto fetched = fetch(make_client(trusting(ca.ca_file())), {"GET", plain.url("/upgrade"), {}, {}});
  ASSERT_FALSE(fetched.error) << fetched.error->description();
  EXPECT_EQ(fetched.url, secure.url("/secure"));
  EXPECT_THAT(fetched.body.value_or(""), HasSubstr("GET /secure\n"));

  // The system store does not know the test CA.
  auto system = fetch(make_client(), {"GET", secure.url("/secure"), {}, {}});
  ASSERT_TRUE(system.error);
  // The certificate is checked during the handshake, before any request is sent, so a refusal
  // counts as a connection that was not made.
  EXPECT_EQ(system.error->kind, Error::Kind::connect);
  EXPECT_THAT(system.error->description(), HasSubstr("certificate"));
}

TEST(HttpClient, FailuresBeforeTheResponseTellTheirKind) {
  // A port nobody listens on: bind one, then close it.
  int refused_port = 0;
  {
    ScriptedServer closed("", false);
    refused_port = closed.port();
  }
  ScriptedServer silent("", true);     // accepts, never answers
  ScriptedServer hangs_up("", false);  // accepts, closes without an answer
  ScriptedServer garbage("SPDY/9 what\r\n\r\n", false);

  struct Case {
    std::string url;
    Error::Kind kind;
    bool timed_out;
    std::string cause;
  };
  // The kind tells how far the request got: `connect` if there was no connection, `request` if
  // there was one but no usable answer, `other` if the URL could not even be parsed, as with two
  // ports.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(refused_port) + "/", Error::Kind::connect, false,
       "Connection refused"},
      {silent.url("/"), Error::Kind::request, true, "timed out"},
      {hangs_up.url("/"), Error::Kind::request, false, "Empty reply from server"},
      {garbage.url("/"), Error::Kind::request, false, ""},
      {"http://127.0.0.1:1:2/", Error::Kind::other, false, ""},
  };
  // Only the case that is to time out gets a short limit: a busy machine may take longer than that
  // to answer the others, which must not end as time-outs.
  auto quick = make_client(total_timeout(std::chrono::milliseconds(300)));
  auto patient = make_client(total_timeout(std::chrono::seconds(60)));
  for (const auto& c : cases) {
    auto fetched = fetch(c.timed_out ? quick : patient, {"GET", c.url, {}, {}});
    ASSERT_TRUE(fetched.error) << c.url;
    EXPECT_EQ(fetched.error->kind, c.kind) << c.url << ": " << fetched.error->description();
    EXPECT_EQ(fetched.error->timed_out, c.timed_out) << c.url;
    ASSERT_FALSE(fetched.error->causes.empty());
    // The expected text may stand in any of the causes, so they are joined before the search. An
    // empty expectation matches whatever they say.
    std::string joined;
    for (const auto& cause : fetched.error->causes) joined += cause + "|";
    EXPECT_THAT(joined, HasSubstr(c.cause)) << c.url;
  }
}

TEST(HttpClient, HeaderValuesThatCouldSplitTheRequestAreRefused) {
  ScriptedServer server("HTTP/1.1 204 No Content\r\n\r\n", false);
  // Sent as it is, the value would end its own line and "Injected: 1" would arrive as a header of
  // its own.
  auto fetched = fetch(make_client(), {"GET", server.url("/"), {{"X-Evil", "a\r\nInjected: 1"}}, {}});
  ASSERT_TRUE(fetched.error);
  EXPECT_EQ(fetched.error->kind, Error::Kind::other);
  // The refusal comes before anything is sent: the server has recorded no request.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, FailuresWhileReadingTheBodyAreBodyErrors) {
  struct Case {
    std::string response;
    bool hold;
    bool timed_out;
  };
  // Both announce 100 bytes and send the 7 of "partial". The flag decides whether the server then
  // holds the connection, which ends in a time-out, or closes it.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", true, true},    // stalls
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", false, false},  // closes early
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.response, c.hold);
    // The stall gets a short limit; the early close a long one, which a busy machine cannot reach.
    const auto limit = c.timed_out ? std::chrono::milliseconds(300) : std::chrono::milliseconds(60'000);
    auto fetched = fetch(make_client(total_timeout(limit)), {"GET", server.url("/"), {}, {}});
    // The headers arrived whole, so sending succeeds and the status is known; only reading the
    // body fails.
    ASSERT_FALSE(fetched.error) << fetched.error->description();
    EXPECT_EQ(fetched.status, 200);
    ASSERT_TRUE(fetched.body_error);
    EXPECT_EQ(fetched.body_error->kind, Error::Kind::body);
    EXPECT_EQ(fetched.body_error->timed_out, c.timed_out);
    EXPECT_THAT(fetched.body_error->description(), testing::StartsWith("error reading a response body: "));
  }
}

// A body larger than the client keeps is refused, whether its length is announced, comes in chunks or
// only shows when the connection closes; one of exactly the largest size is read whole.
TEST(HttpClient, ABodyLargerThanTheLimitIsABodyError) {
  const std::size_t limit = 64 * 1024;
  const auto length = [](std::size_t n) { return "Content-Length: " + std::to_string(n) + "\r\n\r\n"; };
  // The chunk size is written in hexadecimal: 65536 becomes "10000". The chunk of size 0 ends the
  // body.
  const auto chunked = [](std::size_t n) {
    return "Transfer-Encoding: chunked\r\n\r\n" + (std::stringstream() << std::hex << n).str() + "\r\n" +
           std::string(n, 'c') + "\r\n0\r\n\r\n";
  };
  struct Case {
    std::string what;
    std::string rest;  // after the status line
    // The size that has to be read, or nothing if the body must be refused.
    std::optional<std::size_t> read;
  };
  const Case cases[] = {
      {"announced, at the limit", length(limit) + std::string(limit, 'x'), limit},
      {"announced, one byte over", length(limit + 1) + std::string(limit + 1, 'x'), std::nullopt},
      {"announced far over, little sent", length(std::size_t{1} << 40) + "xyz", std::nullopt},
      {"chunked, at the limit", chunked(limit), limit},
      {"chunked, one byte over", chunked(limit + 1), std::nullopt},
      {"until closed, over", "Connection: close\r\n\r\n" + std::string(2 * limit, 'x'), std::nullopt},
  };
  http_client::Options options;
  options.max_body_size = limit;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server("HTTP/1.1 200 OK\r\n" + c.rest, false);
    auto fetched = fetch(make_client(options), {"GET", server.url("/"), {}, {}});
    // Even a length announced as too large is no failure of the send: status and headers are
    // delivered, and the error waits for the body to be read.
    ASSERT_FALSE(fetched.error) << fetched.error->description();
    EXPECT_EQ(fetched.status, 200);
    if (c.read) {
      ASSERT_TRUE(fetched.body) << fetched.body_error->description();
      EXPECT_EQ(fetched.body->size(), *c.read);
    } else {
      ASSERT_TRUE(fetched.body_error);
      EXPECT_EQ(fetched.body_error->kind, Error::Kind::body);
      EXPECT_FALSE(fetched.body_error->timed_out);
      // The full text is compared because the server also closes early in the row that announces
      // 2^40 bytes and sends three. That must be reported as too large, not as a body cut short.
      EXPECT_EQ(fetched.body_error->description(),
                "error reading a response body: the response body is larger than 65536 bytes");
    }
  }
  // The default is 256 MiB, 268,435,456 bytes.
  EXPECT_EQ(http_client::Options{}.max_body_size, std::size_t{256} << 20) << "the stated maximum";
}

TEST(HttpClient, ResponseHeadersKeepTheirBytes) {
  ScriptedServer server(
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain; x=\xC3\xA9\r\nX-Folded: a\r\n  b\r\nContent-Length: "
      "0\r\n\r\n",
      false);
  auto fetched = fetch(make_client(), {"GET", server.url("/"), {}, {}});
  ASSERT_FALSE(fetched.error) << fetched.error->description();
  // The two bytes of the UTF-8 "é" come through unchanged, neither replaced nor refused.
  EXPECT_EQ(header_of(fetched.headers, "Content-Type"), "text/plain; x=\xC3\xA9");
  // A value continued on an indented line is joined to one: the line break and both spaces before
  // "b" become a single space.
  EXPECT_EQ(header_of(fetched.headers, "X-Folded"), "a b");
}

// Never asks for the body, so the response is destroyed with its transfer unfinished when the
// coroutine ends. A failed send gives 0, which no expected status equals.
asio::awaitable<std::uint16_t> send_and_drop(std::shared_ptr<Client> client, std::string url) {
  Request request{"GET", std::move(url), {}, {}};
  auto response = co_await client->send(std::move(request));
  co_return response ? response->status() : 0;
}

TEST(HttpClient, AResponseDroppedUnreadStopsItsTransfer) {
  // One byte of the announced hundred arrives and the connection stays open, so this transfer
  // would not end by itself.
  ScriptedServer stalls("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nx", true);
  Running server(echo_server());
  auto client = make_client();
  EXPECT_EQ(run(send_and_drop(client, stalls.url("/"))), 200);
  // The same client must still serve other requests after the dropped one.
  auto after = fetch(client, {"GET", server.url("/after"), {}, {}});
  EXPECT_THAT(after.body.value_or(""), HasSubstr("GET /after\n"));
}

TEST(HttpClient, CanonicalReasonPhrases) {
  EXPECT_EQ(http_client::canonical_reason(200), "OK");
  EXPECT_EQ(http_client::canonical_reason(404), "Not Found");
  EXPECT_EQ(http_client::canonical_reason(418), "I'm a teapot");
  EXPECT_EQ(http_client::canonical_reason(511), "Network Authentication Required");
  // A code without a known phrase gives an empty string, whether it lies in a valid range, like
  // 299, or outside, like 0.
  EXPECT_EQ(http_client::canonical_reason(299), "");
  EXPECT_EQ(http_client::canonical_reason(0), "");
}

}  // namespace
