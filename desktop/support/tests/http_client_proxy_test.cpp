// The HTTP client with the standard proxy variables set, against a scripted proxy on loopback that
// records what reaches it: loopback never goes through it, other hosts do, and a proxy that refuses
// or drops the tunnel of an https origin is a connection that could not be made.
// Its own process: the variables stay set for every test here.
#include "support/http_client.h"
#include "support/runtime.h"
#include "test_servers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

namespace {

using http_client::Client;
using http_client::Error;
using test_servers::Running;
using test_servers::ScriptedServer;
using testing::HasSubstr;

template <class T>
T run(asio::awaitable<T> task) {
  return asio::co_spawn(runtime::shared().io(), std::move(task), asio::use_future).get();
}

// The body, or the error's kind and description.
asio::awaitable<std::string> outcome_of(std::shared_ptr<Client> client, std::string url) {
  http_client::Request request{"GET", std::move(url), {}, {}};
  request.headers.push_back({"Authorization", "Bearer secret"});
  auto response = co_await client->send(std::move(request));
  if (!response) {
    std::string kind = "other: ";
    if (response.error().kind == Error::Kind::connect) kind = "connect: ";
    if (response.error().kind == Error::Kind::request) kind = "request: ";
    co_return kind + response.error().description();
  }
  auto body = co_await response->body();
  co_return body ? *body : "body: " + body.error().description();
}

std::string outcome(const std::shared_ptr<Client>& client, const std::string& url) {
  return run(outcome_of(client, url));
}

std::unique_ptr<httplib::Server> answering(
    std::string text, std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>()) {
  server->Get(".*", [text](const httplib::Request&, httplib::Response& response) {
    response.set_content(text, "text/plain");
  });
  return server;
}

// Points every proxy variable that libcurl reads at `proxy`, with no exemptions of the user's.
void proxy_everything_through(const std::string& proxy) {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    setenv(name, proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
}

const std::string PROXIED = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nvia proxy";

TEST(HttpClientProxy, LoopbackIsNeverSentThroughAProxy) {
  ScriptedServer proxy(PROXIED, false);
  proxy_everything_through("http://127.0.0.1:" + std::to_string(proxy.port()));
  test_servers::TestCa ca;
  Running v4(answering("direct"));
  Running v4_other(answering("direct"), "http", 2, "127.0.0.2");
  Running v6(answering("direct"), "http", 2, "::1");
  Running secure(answering("direct", ca.make_server()), "https", 2);
  http_client::Options options;
  options.ca_file = ca.ca_file();
  auto client = Client::create(options).value();

  const std::string port = std::to_string(v4.port());
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {v4.url("/a"), "direct"},
      {"http://localhost:" + port + "/a", "direct"},
      {"http://api.localhost:" + port + "/a", "direct"},
      {v4_other.url("/a"), "direct"},
      {v6.url("/a"), "direct"},
      {"http://[::ffff:127.0.0.1]:" + port + "/a", "direct"},
      {"https://localhost:" + std::to_string(secure.port()) + "/a", "direct"},  // no tunnel either
      // Not loopback: the proxy has it, which shows that the variables are read at all.
      {"http://backend.test/a", "via proxy"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(client, c.url), c.expected) << c.url;
  const auto reached = proxy.requests();
  ASSERT_EQ(reached.size(), 1u);
  EXPECT_THAT(reached[0], testing::StartsWith("GET http://backend.test/a HTTP/1.1\r\n"));
}

TEST(HttpClientProxy, LoopbackIsLocalhostAnd127Slash8AndColonColon1) {
  struct Case {
    const char* url;
    bool loopback;
  };
  const Case cases[] = {
      {"http://localhost:3800/", true},
      {"http://LocalHost/", true},
      {"http://api.localhost/", true},
      {"http://127.0.0.1/", true},
      {"http://127.255.1.2/", true},
      {"http://127.1/", true},  // the URL parser's IPv4 forms
      {"http://0x7f000001/", true},
      {"http://[::1]:3800/", true},
      {"http://[0:0:0:0:0:0:0:1]/", true},
      {"http://[::ffff:127.0.0.1]/", true},
      {"http://128.0.0.1/", false},
      {"http://10.0.0.1/", false},
      {"http://[::2]/", false},
      {"http://[::ffff:10.0.0.1]/", false},
      {"http://localhost.example/", false},
      {"http://mylocalhost/", false},
      {"http://127.example/", false},
      {"https://api.trovena.io/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(http_client::is_loopback(url::parse(c.url).value()), c.loopback) << c.url;
}

TEST(HttpClientProxy, AProxyThatRefusesOrDropsTheTunnelIsAConnectionNotMade) {
  int closed_port = 0;
  {
    ScriptedServer closed("", false);
    closed_port = closed.port();
  }
  ScriptedServer refusing("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", false);
  ScriptedServer dropping("", false);  // reads the CONNECT, closes without a word
  struct Case {
    int proxy_port;
    std::string cause;
  };
  const Case cases[] = {
      {refusing.port(), "403"},
      {dropping.port(), "CONNECT"},
      {closed_port, "Connection refused"},
  };
  for (const auto& c : cases) {
    proxy_everything_through("http://127.0.0.1:" + std::to_string(c.proxy_port));
    const auto got = outcome(Client::create().value(), "https://backend.test/a");
    EXPECT_THAT(got, testing::StartsWith("connect: error trying to connect: ")) << c.proxy_port;
    EXPECT_THAT(got, HasSubstr(c.cause));
  }
  for (const auto& request : refusing.requests()) {
    EXPECT_THAT(request, testing::StartsWith("CONNECT backend.test:443 HTTP/1.1\r\n"));
  }
  EXPECT_EQ(refusing.requests().size(), 1u);
  EXPECT_EQ(dropping.requests().size(), 1u);

  // A plain request that the proxy takes and then drops failed in transfer, as with a server.
  ScriptedServer hangs_up("", false);
  proxy_everything_through("http://127.0.0.1:" + std::to_string(hangs_up.port()));
  EXPECT_THAT(outcome(Client::create().value(), "http://backend.test/a"), testing::StartsWith("request: "));
}

}  // namespace
