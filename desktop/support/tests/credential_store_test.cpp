// Runs against the Secret Service of scripts/with-test-services (an unlocked gnome-keyring on a
// private bus), and against the in-memory store used to inject faults elsewhere.
#include "support/credential_store.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <memory>
#include <string>

namespace {

using credential_store::Entry;
using credential_store::MemoryStore;
using credential_store::Store;

// Accounts unique to this run, so that parallel tests sharing the daemon never meet.
std::string unique_account(std::string_view name) {
  // The process id separates test processes running at the same time, and the clock's tick count
  // separates calls within one process.
  return std::string(name) + "-" + std::to_string(getpid()) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The parameter picks the store: true for the Secret Service, false for the one in memory. Each
// test body runs against both, so it may check only what the two have in common.
class StoreTest : public testing::TestWithParam<bool> {
 protected:
  std::shared_ptr<Store> store = GetParam()
                                     ? credential_store::secret_service_store()
                                     : std::static_pointer_cast<Store>(std::make_shared<MemoryStore>());
};

TEST_P(StoreTest, SetReadReplaceAndDelete) {
  auto entry = store->open("io.trovena.test.credentials", unique_account("round-trip"));
  ASSERT_TRUE(entry.has_value()) << entry.error();

  // An item that was never set has to come back as an error of the missing kind, not as an empty
  // password.
  auto before = store->read(*entry);
  ASSERT_FALSE(before.has_value());
  EXPECT_TRUE(before.error().is_missing()) << before.error().message;

  ASSERT_TRUE(store->set(*entry, "first").has_value());
  EXPECT_EQ(store->read(*entry).value_or("?"), "first");
  // Setting again replaces the password of the same item.
  const std::string binary("t\0k\xC3\xA9n\xFF", 7);
  // The length of 7 is spelled out because the text holds a NUL; without it the string would end
  // after "t". The last byte, 0xFF, is not valid in UTF-8, so a store that treats passwords as
  // text would fail here.
  ASSERT_TRUE(store->set(*entry, binary).has_value());
  EXPECT_EQ(store->read(*entry).value_or("?"), binary);

  ASSERT_TRUE(store->remove(*entry).has_value());
  auto after = store->read(*entry);
  ASSERT_FALSE(after.has_value());
  EXPECT_TRUE(after.error().is_missing());
  // Deleting twice is not a quiet success: the second call reports that there was nothing to
  // delete.
  auto again = store->remove(*entry);
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().is_missing()) << again.error().message;
}

// Two entries share the account and differ in service, two share the service and differ in
// account. A store that ignored either part would mix up their tokens.
TEST_P(StoreTest, ServiceAndAccountBothAddressTheItem) {
  const std::string account = unique_account("addressing");
  auto current = store->open("io.trovena.test.current", account).value();
  auto legacy = store->open("io.trovena.test.legacy", account).value();
  auto other = store->open("io.trovena.test.current", account + "-other").value();
  ASSERT_TRUE(store->set(current, "current-token").has_value());
  ASSERT_TRUE(store->set(legacy, "legacy-token").has_value());

  EXPECT_EQ(store->read(current).value_or("?"), "current-token");
  EXPECT_EQ(store->read(legacy).value_or("?"), "legacy-token");
  EXPECT_TRUE(store->read(other).error().is_missing());

  // Removing one service's item must leave the other's, although the account is the same.
  ASSERT_TRUE(store->remove(legacy).has_value());
  EXPECT_EQ(store->read(current).value_or("?"), "current-token");
  ASSERT_TRUE(store->remove(current).has_value());
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "SecretService" : "Memory";
                         });

}  // namespace
