// The sign-in's listener under clients that send slowly: a cancellation still ends the sign-in, and
// sign-ins held up that way leave the runtime's blocking pool to the keychain and the URL opener.
#include "desktop_auth_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace desktop_auth_test;

using Outcome = std::expected<void, std::string>;

constexpr auto DRIP = std::chrono::milliseconds(100);  // far inside any per-read time-out

TEST(SignInSlowClient, CancellingEndsTheSignInWhileASlowClientHoldsItsListener) {
  Service service;
  Host host(service.origin());
  auto done = host.start();
  ASSERT_TRUE(host.browser.wait_for_openings(1));
  DripClient slow(read_sign_in(host.browser.opened()[0]).return_to.port().value(), DRIP);
  ASSERT_TRUE(slow.wait_for_bytes(10));  // the listener has long taken the connection
  host.state.auth_generation->fetch_add(1);
  EXPECT_EQ(finish(done), Outcome(std::unexpected(std::string("Sign-in was cancelled."))));
}

TEST(SignInSlowClient, EightHeldSignInsLeaveTheNinthAndTheKeychainAnswering) {
  Service service;
  Service other;  // an origin whose token nobody has looked up yet: the lookup reads the keychain
  Host host(service.origin());
  std::vector<std::future<Outcome>> held;
  std::vector<std::unique_ptr<DripClient>> slow;
  for (std::size_t i = 0; i < 8; ++i) {
    held.push_back(host.start());
    ASSERT_TRUE(host.browser.wait_for_openings(i + 1));
    const auto port = read_sign_in(host.browser.opened()[i]).return_to.port().value();
    slow.push_back(std::make_unique<DripClient>(port, DRIP));
    ASSERT_TRUE(slow.back()->wait_for_bytes(10));
  }

  for (std::size_t i = 0; i < 8; ++i) host.browser.then({});
  host.browser.then(signs_in(service));
  auto ninth = host.start();
  ASSERT_TRUE(host.browser.wait_for_openings(9)) << "the ninth sign-in never opened its browser";
  EXPECT_EQ(finish(ninth), Outcome());

  api_client::DesktopApiRequest probe{
      .method = "GET", .path = "/user", .body = {}, .backend_origin = other.origin()};
  auto answered = spawn(host.state.api->send(std::move(probe)));
  const auto user = finish(answered);
  ASSERT_TRUE(user.has_value()) << user.error();
  EXPECT_EQ(user->status, 200);

  for (auto& sign_in : held) {
    EXPECT_EQ(finish(sign_in), Outcome(std::unexpected(std::string("Sign-in was cancelled."))));
  }
}

}  // namespace
