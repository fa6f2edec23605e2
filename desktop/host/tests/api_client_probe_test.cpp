// The backend probe: GET /user against an origin that is not saved. An origin on the local web
// development port (3810) is checked on the local backend port (3800). Nothing of the test listens
// there: the client's connections for port 3800 are made to a loopback server of the test instead,
// which sees the host and port each request was meant for.
#include "api_client_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace api_client_test;
using credential_store::MemoryStore;

TEST(BackendProbe, GoesToTheNormalisedOriginWithItsTokenWithoutReadingTheConfiguration) {
  test_servers::ScriptedServer server(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 8\r\n\r\n{\"id\":1}", false);
  const std::string at_server = "127.0.0.1:" + std::to_string(server.port());

  // The tokens of port 3800 live in memory here: the private Secret Service of a test run is shared
  // with the end-to-end tests, whose app signs in to the local service on that very port.
  auto store = std::make_shared<MemoryStore>();
  api_client::DesktopApiClientOptions options;
  options.credentials = store;
  for (const char* host : {"localhost", "127.0.0.1", "[::1]"}) {
    for (const char* port : {"3800", "3811"}) {
      options.http.connect_to.push_back(std::string(host) + ":" + port + ":" + at_server);
    }
  }
  Gateway gateway(options);
  gateway.write_config_text("{ broken");  // any read of it would fail the call
  struct Case {
    std::string probe_origin;
    std::string target;
    std::string host;
    std::string token;
  };
  const Case cases[] = {
      {"http://localhost:3810", "http://localhost:3800/api/v1/user", "localhost:3800", "token-localhost"},
      {"  http://127.0.0.1:3810/ ", "http://127.0.0.1:3800/api/v1/user", "127.0.0.1:3800", "token-ipv4"},
      {"http://[::1]:3810", "http://[::1]:3800/api/v1/user", "[::1]:3800", "token-ipv6"},
      {"http://localhost:3811", "http://localhost:3811/api/v1/user", "localhost:3811", ""},
  };
  for (const auto& c : cases) {
    auto origin = config::normalize_origin(c.probe_origin).value();
    if (!c.token.empty()) {
      auto entry = api_client::access_token_entry(*store, api_client::credential_key_for(origin)).value();
      ASSERT_TRUE(store->set(entry, c.token).has_value());
    }
    auto response = gateway.send({" get ", "/user", std::nullopt, c.probe_origin});
    ASSERT_TRUE(response.has_value()) << c.probe_origin << ": " << response.error();
    EXPECT_EQ(response->url, c.target);
    EXPECT_EQ(response->body, R"({"id":1})");
    auto seen = server.requests().back();
    EXPECT_THAT(seen, testing::StartsWith("GET /api/v1/user HTTP/1.1\r\n"));
    EXPECT_THAT(seen, testing::HasSubstr("\r\nHost: " + c.host + "\r\n"));
    if (c.token.empty()) {
      EXPECT_THAT(seen, testing::Not(testing::HasSubstr("Authorization")));
    } else {
      EXPECT_THAT(seen, testing::HasSubstr("\r\nAuthorization: Bearer " + c.token + "\r\n"));
    }
  }

  // Without a probe origin the configuration is read, and its fault is the answer.
  auto configured = gateway.send(get("/user"));
  ASSERT_FALSE(configured.has_value());
  EXPECT_THAT(configured.error(), testing::HasSubstr(" at line 1 column "));
}

}  // namespace
