// The Secret Service store against a gnome-keyring whose login collection is locked and cannot be
// unlocked (its prompt cannot be shown): a locked item is told apart from a missing one, and nothing
// is lost or reported done that was not.
#include "private_secret_service.h"
#include "support/credential_store.h"

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using credential_store::Entry;
using credential_store::Error;

// Fixture with one store and two entries under the same service name. `stored` is the item that
// the tests write before they lock the keyring, and `absent` is never stored successfully, so it
// stands for the item that is not there.
class LockedKeyring : public test_support::PrivateSecretServiceTest {
 protected:
  // The result of the removal is dropped because the item may be gone by then: the first test
  // deletes it itself.
  void TearDown() override {
    PrivateSecretServiceTest::TearDown();
    (void)store->remove(stored);
  }

  // Declared before the entries, because members are initialised in order of declaration and both
  // entries are opened through it.
  std::shared_ptr<credential_store::Store> store = credential_store::secret_service_store();
  Entry stored = store->open("io.trovena.test.locked", "stored").value();
  Entry absent = store->open("io.trovena.test.locked", "absent").value();
};

// An error of the `other` kind brings its message along, so that a failed comparison prints the
// reason.
std::string kind_of(const Error& error) {
  switch (error.kind) {
    case Error::Kind::missing:
      return "missing";
    case Error::Kind::locked:
      return "locked";
    case Error::Kind::other:
      return "other: " + error.message;
  }
  return "?";
}

// Flattens results of different value types to one string, so that reads, sets and removals fit
// the same table.
template <class T>
std::string outcome(const std::expected<T, Error>& result) {
  return result ? "ok" : kind_of(result.error());
}

TEST_F(LockedKeyring, ALockedItemIsNeitherMissingNorGone) {
  ASSERT_TRUE(store->set(stored, "the-token").has_value());
  keyring->lock();
  ASSERT_TRUE(keyring->locked());

  struct Case {
    const char* what;
    std::function<std::string()> run;
    const char* expected;
  };
  // While locked, an item that exists and a write into the collection both answer "locked";
  // reading or deleting what was never there still answers "missing".
  const Case cases[] = {
      {"read of a locked item", [&] { return outcome(store->read(stored)); }, "locked"},
      {"delete of a locked item", [&] { return outcome(store->remove(stored)); }, "locked"},
      {"set of a locked item", [&] { return outcome(store->set(stored, "other")); }, "locked"},
      {"set of a new item in the locked collection", [&] { return outcome(store->set(absent, "x")); },
       "locked"},
      {"read of no item", [&] { return outcome(store->read(absent)); }, "missing"},
      {"delete of no item", [&] { return outcome(store->remove(absent)); }, "missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
  EXPECT_EQ(store->read(stored).error().message, credential_store::LOCKED_MESSAGE);

  // Nothing was changed while it was locked.
  keyring->unlock();
  // Still the first value: neither the refused set of "other" nor the refused delete took effect
  // later. An error would show up as "?".
  EXPECT_EQ(store->read(stored).value_or("?"), "the-token");
  EXPECT_EQ(outcome(store->read(absent)), "missing");
  EXPECT_EQ(outcome(store->remove(stored)), "ok");
  EXPECT_EQ(outcome(store->read(stored)), "missing");
}

TEST_F(LockedKeyring, ReadsAskAgainOnceUnlocked) {
  ASSERT_TRUE(store->set(stored, "later").has_value());
  keyring->lock();
  // Repeated on purpose: a "locked" answer must not stick once the keyring is open again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(outcome(store->read(stored)), "locked");
  keyring->unlock();
  EXPECT_EQ(store->read(stored).value_or("?"), "later");
}

}  // namespace
