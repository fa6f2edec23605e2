// A build with the tests compiles in only loopback addresses for the release feed and the default
// backend (build-settings.test.env): an app started by a test or a benchmark never reaches beyond
// this machine, whatever the test does not set itself.
#include "app_context.h"
#include "config.h"
#include "shell/updater_settings.h"
#include "support/url.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

// 127.0.0.0/8, ::1 and localhost: the host names no other machine.
bool names_loopback(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed || !parsed->host()) return false;
  std::string_view host = *parsed->host();
  static const std::regex ipv4_loopback(R"(127\.\d{1,3}\.\d{1,3}\.\d{1,3})");
  return host == "localhost" || host == "[::1]" || std::regex_match(host.begin(), host.end(), ipv4_loopback);
}

TEST(BuildDefaults, TheLoopbackCheckTellsHostsApart) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:9", true},
      {"http://127.8.0.1/feed.json", true},
      {"http://localhost:3800", true},
      {"http://[::1]:9/latest.json", true},
      {"https://releases.example.test/desktop/latest.json", false},
      {"https://127.0.0.1.example.test", false},
      {"http://0x7f000001:9", true},  // the URL parser's form of 127.0.0.1
      {"not a url", false},
  };
  for (const auto& [address, loopback] : cases) EXPECT_EQ(names_loopback(address), loopback) << address;
}

TEST(BuildDefaults, TheAppUnderTestAsksOnlyLoopbackForUpdatesAndItsDefaultBackend) {
  ::unsetenv("SHELL_TEST_UPDATER_ENDPOINT");
  auto context = app_context::make();
  ASSERT_TRUE(context) << context.error();
  auto settings = shell::updater::app_settings(*context);
  ASSERT_FALSE(settings.endpoints.empty());
  for (const auto& endpoint : settings.endpoints)
    EXPECT_TRUE(names_loopback(endpoint)) << "the compiled-in release feed " << endpoint;
  EXPECT_TRUE(names_loopback(config::DEFAULT_BACKEND_ORIGIN))
      << "the compiled-in default backend " << config::DEFAULT_BACKEND_ORIGIN;
}

}  // namespace
