// The token store on a keyring whose login collection gets locked and cannot be unlocked (its prompt
// cannot be shown): a locked item is a failure, never taken for "signed out", and never reported as
// deleted. A Secret Service of this process's own, so that locking it disturbs no other test.
#include "../../support/tests/private_secret_service.h"
#include "api_client_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace api_client_test;
using test_servers::Running;

constexpr const char* LOCKED_READ = "The keyring is locked: unlock it to use the saved sign-in.";
constexpr const char* LOCKED_SIGN_OUT = "The keyring is locked: unlock it to sign out.";
constexpr const char* LOCKED_SIGN_IN = "The keyring is locked: unlock it to sign in.";

class LockedKeyring : public test_support::PrivateSecretServiceTest {
 protected:
  void TearDown() override {
    PrivateSecretServiceTest::TearDown();
    (void)store->remove(current);
  }

  std::unique_ptr<Gateway> started_gateway() {
    auto gateway = std::make_unique<Gateway>();
    gateway->set_origin(origin);
    gateway->client->prewarm_access_token_cache();
    return gateway;
  }

  Running server{echo_server()};
  std::string origin = server.origin();
  std::string key = api_client::credential_key_for(origin);
  std::shared_ptr<credential_store::Store> store = credential_store::secret_service_store();
  credential_store::Entry current = api_client::access_token_entry(*store, key).value();
  std::string locked_line = "[keychain " + key + "] locked: the saved sign-in was not read";
};

TEST_F(LockedKeyring, AtStartALockedItemIsNotCachedAndALaterRequestAsksAgain) {
  ASSERT_TRUE(store->set(current, "stored-token").has_value());
  keyring->lock();
  const auto logged_before = count_lines(locked_line);
  auto gateway = started_gateway();
  EXPECT_EQ(count_lines(locked_line), logged_before + 1) << "the warm-up says why it read nothing";

  // Requests are not sent signed out: each asks the keyring again and fails while it stays locked,
  // logged once.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(authorization_seen(*gateway), std::string("failed: ") + LOCKED_READ);
  EXPECT_EQ(count_lines(locked_line), logged_before + 1);

  keyring->unlock();
  EXPECT_EQ(authorization_seen(*gateway), "Bearer stored-token");
  // Read and cached now: locking again changes nothing for this run.
  keyring->lock();
  EXPECT_EQ(authorization_seen(*gateway), "Bearer stored-token");
}

TEST_F(LockedKeyring, SignOutFailsAndKeepsTheTokenForgottenUntilTheItemIsDeleted) {
  ASSERT_TRUE(store->set(current, "signed-in").has_value());
  auto gateway = started_gateway();
  EXPECT_EQ(authorization_seen(*gateway), "Bearer signed-in");
  keyring->lock();

  const DesktopApiRequest sign_out{"DELETE", "/sessions/current", std::nullopt, std::nullopt};
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);  // a second sign-out does not pass for done either
    auto signed_out = gateway->send(sign_out);
    ASSERT_FALSE(signed_out.has_value());
    EXPECT_EQ(signed_out.error(), LOCKED_SIGN_OUT);
    EXPECT_EQ(authorization_seen(*gateway), "") << "the token is forgotten for this run";
  }
  keyring->unlock();
  EXPECT_EQ(store->read(current).value_or("(gone)"), "signed-in") << "the item is still there";

  ASSERT_TRUE(gateway->send(sign_out).has_value());
  EXPECT_TRUE(store->read(current).error().is_missing());
}

TEST_F(LockedKeyring, ASignInThatCannotBeStoredFailsAndIsStoredByTheNextOne) {
  auto gateway = started_gateway();
  keyring->lock();
  auto stored = gateway->store_token("fresh");
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error(), LOCKED_SIGN_IN);
  EXPECT_EQ(authorization_seen(*gateway), "Bearer fresh");  // the cache keeps it for this run

  keyring->unlock();
  ASSERT_TRUE(gateway->store_token("fresh").has_value());
  EXPECT_EQ(store->read(current).value_or("(none)"), "fresh");
}

}  // namespace
