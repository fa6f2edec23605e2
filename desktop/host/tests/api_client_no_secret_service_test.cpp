// A session without any Secret Service provider (no session bus at all): the gateway keeps tokens
// for the running process, says so once in the log, and requests and sign-in work. A token is never
// written to disk.
#include "api_client_test_support.h"

#include <gmock/gmock.h>

#include <cstdlib>

namespace {

using namespace api_client_test;
using test_servers::Running;
using testing::HasSubstr;

// Every file below `root` whose bytes contain `needle`.
std::vector<std::string> files_containing(const std::filesystem::path& root, const std::string& needle) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_regular_file(ignored)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(needle) != std::string::npos) found.push_back(it->path());
  }
  return found;
}

TEST(NoSecretService, TokensLiveInTheProcessAndRequestsWork) {
  // Under scripts/with-test-services the session has a provider; the probe finds it.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
    const auto present = credential_store::find_secret_service();
    EXPECT_TRUE(present.has_value()) << present.error();
  }

  // The user's world for this test, and no way to reach a session bus.
  TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home.path() / "runtime").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home.path() / "no-bus").string()).c_str(), 1);
  unsetenv("DISPLAY");
  const auto absent = credential_store::find_secret_service();
  ASSERT_FALSE(absent.has_value());
  EXPECT_THAT(absent.error(), testing::StartsWith("no session bus: "));
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_THAT(credential_store::find_secret_service().error(), HasSubstr("no session bus: "));

  Running server(echo_server());
  Gateway gateway;  // the client as the setup hook builds it: no store given
  gateway.set_origin(server.origin());
  gateway.client->prewarm_access_token_cache();

  // Signed out: the request goes out without a token.
  auto signed_out = gateway.send(get("/user"));
  ASSERT_TRUE(signed_out.has_value()) << signed_out.error();
  EXPECT_EQ(signed_out->status, 200);
  EXPECT_THAT(signed_out->body, testing::Not(HasSubstr("Authorization")));

  // Signed in: the token is kept and sent.
  const std::string token = unique_token("process-only-token");
  ASSERT_TRUE(gateway.store_token(token).has_value());
  auto signed_in = gateway.send(get("/user"));
  ASSERT_TRUE(signed_in.has_value()) << signed_in.error();
  EXPECT_THAT(signed_in->body, HasSubstr("Bearer " + token));

  // Signing out forgets it.
  auto sign_out = gateway.send({"DELETE", "/sessions/current", std::nullopt, std::nullopt});
  ASSERT_TRUE(sign_out.has_value()) << sign_out.error();
  auto after = gateway.send(get("/user"));
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_THAT(after->body, testing::Not(HasSubstr("Bearer")));

  std::size_t said = 0;
  for (const auto& line : log_lines()) {
    if (line.starts_with("Secret Service unavailable (")) {
      ++said;
      EXPECT_THAT(line, HasSubstr("access tokens are kept in memory until the app quits"));
    }
  }
  EXPECT_EQ(said, 1u);
  EXPECT_THAT(files_containing(home.path(), token), testing::IsEmpty());
  EXPECT_THAT(files_containing(gateway.dir.path(), token), testing::IsEmpty());
  EXPECT_THAT(files_containing(log_dir(), token), testing::IsEmpty());
}

}  // namespace
