// The Secret Service store when its provider goes away during the session (the keyring daemon ends,
// the bus stays): the store's failure is told as such, never as a missing item, so that a token the
// keyring still holds is not taken for no token.
#include "private_secret_service.h"
#include "support/credential_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using credential_store::Error;

TEST(GoneSecretService, ItsItemsAreNeitherMissingNorWritten) {
  test_support::PrivateSecretService keyring;  // before anything here talks to the Secret Service
  auto store = credential_store::secret_service_store();
  auto entry = store->open("io.trovena.test.gone", "stored").value();
  ASSERT_TRUE(store->set(entry, "the-token").has_value());
  ASSERT_EQ(store->read(entry).value_or("?"), "the-token");

  keyring.stop_keyring();
  auto read = store->read(entry);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, Error::Kind::other);
  EXPECT_THAT(read.error().message, testing::StartsWith("Secret Service error: "));
  auto removed = store->remove(entry);
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error().kind, Error::Kind::other);
  auto written = store->set(entry, "another");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, Error::Kind::other);
}

}  // namespace
