// The gateway with the standard proxy variables pointing at a scripted proxy on loopback: a loopback
// backend gets its requests and its token directly, and a proxy that will not tunnel to an https
// backend reads as a connection that could not be made. Its own process: the variables stay set.
#include "api_client_test_support.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace {

using namespace api_client_test;
using test_servers::Running;
using test_servers::ScriptedServer;
using testing::HasSubstr;

void proxy_everything_through(const ScriptedServer& proxy) {
  const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    setenv(name, address.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
}

TEST(GatewayProxy, ALoopbackBackendAndItsTokenNeverGoThroughTheProxy) {
  ScriptedServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nvia proxy", false);
  proxy_everything_through(proxy);
  Running backend(echo_server());
  const std::string token = unique_token("proxied");
  for (const std::string& origin : {backend.origin(), "http://localhost:" + std::to_string(backend.port())}) {
    Gateway gateway;
    gateway.set_origin(origin);
    ASSERT_TRUE(gateway.store_token(token).has_value());
    EXPECT_EQ(authorization_seen(gateway), "Bearer " + token) << origin;
  }
  // The probe of a backend elsewhere does go through it.
  Gateway gateway;
  auto probe = gateway.send({"GET", "/user", std::nullopt, "http://backend.test"});
  ASSERT_TRUE(probe.has_value()) << probe.error();
  EXPECT_EQ(probe->body, "via proxy");
  const auto reached = proxy.requests();
  ASSERT_EQ(reached.size(), 1u);
  EXPECT_THAT(reached[0], testing::StartsWith("GET http://backend.test/api/v1/user HTTP/1.1\r\n"));
  EXPECT_THAT(reached[0], testing::Not(HasSubstr(token)));
}

TEST(GatewayProxy, AProxyThatWillNotTunnelToTheBackendCouldNotConnect) {
  ScriptedServer refusing("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", false);
  ScriptedServer dropping("", false);
  for (ScriptedServer* proxy : {&refusing, &dropping}) {
    proxy_everything_through(*proxy);
    Gateway gateway;
    gateway.set_origin("https://backend.test");
    auto response = gateway.send(get("/user"));
    ASSERT_FALSE(response.has_value());
    EXPECT_THAT(response.error(), testing::StartsWith("could not connect: ")) << response.error();
    EXPECT_THAT(response.error(), testing::EndsWith(" (https://backend.test/api/v1/user)"));
  }
  EXPECT_THAT(refusing.requests().at(0), testing::StartsWith("CONNECT backend.test:443 HTTP/1.1\r\n"));
  EXPECT_EQ(dropping.requests().size(), 1u);
}

}  // namespace
