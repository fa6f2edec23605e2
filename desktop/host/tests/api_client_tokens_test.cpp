// The access-token store against the real Secret Service of scripts/with-test-services, and against
// the in-memory store where a failure or a slow read must be injected.
#include "api_client_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>

namespace {

using namespace api_client_test;
using credential_store::MemoryStore;
using test_servers::Running;
using testing::HasSubstr;

// The keychain lines logged for one key since this was made (a port, and so a key, can come back in
// a later test of the same process).
class KeychainLines {
 public:
  // Both messages are complete log lines without the timestamp, because count_lines compares for
  // equality. The counts taken here are the baseline, so build the object before the action to be
  // measured: with 3 matching lines already logged and 4 later, starts() gives 1.
  explicit KeychainLines(std::string key)
      : start_("[keychain " + key + "] write start"),
        done_("[keychain " + key + "] write done"),
        starts_before_(count_lines(start_)),
        dones_before_(count_lines(done_)) {}
  // Reads the log file again on each call, so the number reflects what has been logged by then.
  std::size_t starts() const { return count_lines(start_) - starts_before_; }
  std::size_t dones() const { return count_lines(done_) - dones_before_; }

 private:
  std::string start_;
  std::string done_;
  // Declared after the two messages because members are initialised in declaration order and the
  // baselines are counted from those messages.
  std::size_t starts_before_;
  std::size_t dones_before_;
};

// Each test gets a server of its own, so that its origin's keychain items are its own too.
class TokenStore : public testing::Test {
 protected:
  // The order of these members matters: the origin comes from the running server, the key from the
  // origin, and both entries and the log baseline from the key. Moving one above its source would
  // read an uninitialised member.
  Running server{echo_server()};
  std::string origin = server.origin();
  std::string key = api_client::credential_key_for(origin);
  std::shared_ptr<credential_store::Store> keychain = credential_store::secret_service_store();
  credential_store::Entry current = api_client::access_token_entry(*keychain, key).value();
  credential_store::Entry legacy = api_client::legacy_session_entry(*keychain, key).value();
  KeychainLines keychain_lines{key};

  // The origin has to be configured before the warm-up, which looks up the token for it. Tests
  // that need an item in the keychain at warm-up must set it before calling this. They check the
  // keychain right afterwards, so they rely on the warm-up having finished when the call returns.
  std::unique_ptr<Gateway> started_gateway() {
    auto gateway = std::make_unique<Gateway>();
    gateway->set_origin(origin);
    gateway->client->prewarm_access_token_cache();
    return gateway;
  }

  // Runs after a failed ASSERT too, so items don't stay in the real keychain. The results are
  // dropped because many tests leave one or both items missing.
  void TearDown() override {
    (void)keychain->remove(current);
    (void)keychain->remove(legacy);
  }
};

TEST_F(TokenStore, WarmUpWithNoItemRecordsTheOriginAsKnownAbsent) {
  auto gateway = started_gateway();
  // Written behind the client's back after the warm-up: the cache already knows better.
  ASSERT_TRUE(keychain->set(current, "sneaked-in").has_value());
  // An empty string means that the server saw no Authorization header. A fresh keychain lookup
  // would have produced "Bearer sneaked-in" instead.
  EXPECT_EQ(authorization_seen(*gateway), "");
}

TEST_F(TokenStore, WarmUpMovesALegacyItemToTheCurrentOne) {
  const std::string token = unique_token("legacy");
  ASSERT_TRUE(keychain->set(legacy, token).has_value());
  auto gateway = started_gateway();
  // The "?" stands in for a failed read, so a missing item shows up as a plain mismatch with the
  // expected token.
  EXPECT_EQ(keychain->read(current).value_or("?"), token);
  EXPECT_TRUE(keychain->read(legacy).error().is_missing());
  ASSERT_TRUE(keychain->remove(current).has_value());  // the first request takes it from the cache
  EXPECT_EQ(authorization_seen(*gateway), "Bearer " + token);
}

TEST_F(TokenStore, WarmUpPrefersTheCurrentItemAndLeavesTheLegacyOneAlone) {
  const std::string token = unique_token("current");
  ASSERT_TRUE(keychain->set(current, token).has_value());
  ASSERT_TRUE(keychain->set(legacy, "legacy-token").has_value());
  auto gateway = started_gateway();
  EXPECT_EQ(authorization_seen(*gateway), "Bearer " + token);
  // Finding the old value still in place shows that the warm-up neither moved nor deleted the
  // legacy item once a current one existed.
  EXPECT_EQ(keychain->read(legacy).value_or("?"), "legacy-token");
}

TEST_F(TokenStore, WithoutWarmUpTheFirstRequestReadsTheKeychainOnce) {
  const std::string token = unique_token("lookup");
  ASSERT_TRUE(keychain->set(current, token).has_value());
  Gateway gateway;
  gateway.set_origin(origin);
  // This request fills the cache from the keychain. The item is then changed directly, and the
  // next request still carries the first token, which can therefore only have come from the cache.
  EXPECT_EQ(authorization_seen(gateway), "Bearer " + token);
  ASSERT_TRUE(keychain->set(current, "changed-behind-its-back").has_value());
  EXPECT_EQ(authorization_seen(gateway), "Bearer " + token);
}

TEST_F(TokenStore, StoringTheSameTokenTwiceWritesOnce) {
  auto gateway = started_gateway();
  const std::string token = unique_token("sign-in");
  ASSERT_TRUE(gateway->store_token(token).has_value());
  ASSERT_TRUE(gateway->store_token(token).has_value());
  // The second call found the same token already stored and succeeded without a write. Counting
  // log lines is what reveals this, since the keychain content would look the same after two
  // writes.
  EXPECT_EQ(keychain_lines.starts(), 1u);
  EXPECT_EQ(keychain_lines.dones(), 1u);
  EXPECT_EQ(keychain->read(current).value_or("?"), token);
  EXPECT_EQ(authorization_seen(*gateway), "Bearer " + token);

  const std::string newer = unique_token("sign-in-again");
  ASSERT_TRUE(gateway->store_token(newer).has_value());
  // The count runs from the start of the test: one write for the first token plus one for the
  // different token.
  EXPECT_EQ(keychain_lines.starts(), 2u);
  EXPECT_EQ(keychain->read(current).value_or("?"), newer);
}

TEST_F(TokenStore, StoringFollowsTheOriginConfiguredNow) {
  Gateway gateway;
  // Malformed JSON makes the store call fail with the parser's position message. The same client
  // succeeds once the file is repaired, which shows that the configuration is read at the time of
  // the call.
  gateway.write_config_text("{");
  EXPECT_THAT(gateway.store_token("t").error(), HasSubstr(" at line "));
  gateway.set_origin(origin + "///");  // normalised like every origin
  ASSERT_TRUE(gateway.store_token(unique_token("configured")).has_value());
  // The item is found under the key of the plain origin, so the three trailing slashes did not
  // lead to a different key.
  EXPECT_TRUE(keychain->read(current).has_value());
}

TEST_F(TokenStore, ForgettingAnOriginNeverLookedUp) {
  Gateway gateway;
  // Set directly in the keychain, so the client has no cache entry for this key. Forgetting must
  // still delete the item instead of treating the unknown state as absent.
  ASSERT_TRUE(keychain->set(current, "stale").has_value());
  ASSERT_TRUE(run(gateway.client->forget_access_token(key)).has_value());
  // A deletion is logged with the same write start and write done lines as a stored token.
  EXPECT_EQ(keychain_lines.starts(), 1u);
  EXPECT_EQ(keychain_lines.dones(), 1u);
  EXPECT_TRUE(keychain->read(current).error().is_missing());

  // Known absent now (and a missing item counts as deleted): forgetting again writes nothing.
  ASSERT_TRUE(run(gateway.client->forget_access_token(key)).has_value());
  EXPECT_EQ(keychain_lines.starts(), 1u);
}

TEST_F(TokenStore, ClearingAKnownAbsentTokenWritesNothingButIsStillTraced) {
  // The route is registered before the echo handlers that match every path, and the server takes
  // the first match. The client's "/user" arrives as "/api/v1/user", and the query plays no part
  // in the matching.
  Running rejecting(echo_server([](httplib::Server& server) {
    server.Get("/api/v1/user", [](const httplib::Request&, httplib::Response& response) {
      response.status = 401;
      response.set_content(R"({"error":{"code":"invalid_access_token"}})", "application/json");
    });
  }));
  Gateway gateway;
  gateway.set_origin(rejecting.origin());
  // The fixture's own counter watches the key of the other server, so this origin needs one of its
  // own, made before the request. The 401 still counts as a response, hence the has_value() check
  // on the send.
  KeychainLines rejecting_lines(api_client::credential_key_for(rejecting.origin()));
  // No token: known absent after the lookup, so the clearing rule has nothing to write.
  ASSERT_TRUE(gateway.send(get("/user?known-absent")).has_value());
  EXPECT_EQ(rejecting_lines.starts(), 0u);
  auto lines = log_lines();
  EXPECT_TRUE(std::ranges::any_of(
      lines, [](const std::string& line) { return line.ends_with(" /user?known-absent] token-cleared"); }));
}

// ---- faults: the in-memory store ---------------------------------------------------------------------

struct FaultyGateway {
  // Shared with the client through the options, so a test can change faults or items while the
  // client is using the same store.
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  Running server{echo_server()};
  std::unique_ptr<Gateway> gateway;
  std::string key = api_client::credential_key_for(server.origin());
  KeychainLines keychain_lines{key};

  FaultyGateway() {
    api_client::DesktopApiClientOptions options;
    options.credentials = store;
    gateway = std::make_unique<Gateway>(options);
    gateway->set_origin(server.origin());
  }
};

TEST(TokenStoreFaults, AFailingReadFailsTheRequestAndIsNeverCached) {
  FaultyGateway faulty;
  std::atomic<int> reads{0};
  // A fault that returns a string makes the operation fail with that text, while an empty optional
  // lets it proceed. The same convention holds for the faults in the tests below.
  faulty.store->set_fault([&reads](MemoryStore::Operation operation, const credential_store::Entry&) {
    if (operation != MemoryStore::Operation::read) return std::optional<std::string>();
    ++reads;
    return std::optional<std::string>("Secret Service error: the collection is locked");
  });
  for (int i = 1; i <= 2; ++i) {
    auto response = faulty.gateway->send(get("/echo"));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error(), "Secret Service error: the collection is locked");
    // After the first request the count is 1 and after the second it is 2. A cached failure would
    // have left it at 1.
    EXPECT_EQ(reads.load(), i);  // every request asks the store again
  }
  faulty.store->set_fault({});
  ASSERT_TRUE(
      faulty.store->set(api_client::access_token_entry(*faulty.store, faulty.key).value(), "t1").has_value());
  EXPECT_EQ(authorization_seen(*faulty.gateway), "Bearer t1");

  // The warm-up fails silently and caches nothing.
  FaultyGateway warm;
  warm.store->set_fault([](MemoryStore::Operation, const credential_store::Entry&) {
    return std::optional<std::string>("unavailable");
  });
  warm.gateway->client->prewarm_access_token_cache();
  // Cleared before the item is set, because this fault fails every operation, including set. The
  // token arriving afterwards shows that a failed warm-up does not record the origin as known
  // absent, unlike a warm-up that finds no item.
  warm.store->set_fault({});
  ASSERT_TRUE(
      warm.store->set(api_client::access_token_entry(*warm.store, warm.key).value(), "t2").has_value());
  EXPECT_EQ(authorization_seen(*warm.gateway), "Bearer t2");
}

TEST(TokenStoreFaults, AFailingWriteFailsTheSignInButTheCacheKeepsTheToken) {
  FaultyGateway faulty;
  faulty.store->set_fault([](MemoryStore::Operation operation, const credential_store::Entry&) {
    if (operation == MemoryStore::Operation::set) return std::optional<std::string>("disk full");
    return std::optional<std::string>();
  });
  EXPECT_EQ(faulty.gateway->store_token("fresh").error(), "disk full");
  EXPECT_EQ(faulty.keychain_lines.starts(), 1u);
  // The done line is written for a failed write as well, so it marks the end of an attempt and not
  // its success.
  EXPECT_EQ(faulty.keychain_lines.dones(), 1u);
  // The store holds no item after the failed set, so this token comes from the cache.
  EXPECT_EQ(authorization_seen(*faulty.gateway), "Bearer fresh");

  // A failing delete fails the request whose token was being forgotten.
  faulty.store->set_fault([](MemoryStore::Operation operation, const credential_store::Entry&) {
    if (operation == MemoryStore::Operation::remove) return std::optional<std::string>("item is busy");
    return std::optional<std::string>();
  });
  // The echo server answers the DELETE normally, so the error comes from forgetting the token
  // afterwards and replaces a successful response.
  auto signed_out = faulty.gateway->send({"DELETE", "/sessions/current", std::nullopt, std::nullopt});
  ASSERT_FALSE(signed_out.has_value());
  EXPECT_EQ(signed_out.error(), "item is busy");
  // The cache dropped the token even though the delete failed, so later requests go out without
  // it.
  EXPECT_EQ(authorization_seen(*faulty.gateway), "");
}

TEST(TokenStoreFaults, WarmUpKeepsTheLegacyItemWhenTheMoveFails) {
  FaultyGateway faulty;
  auto legacy = api_client::legacy_session_entry(*faulty.store, faulty.key).value();
  auto current = api_client::access_token_entry(*faulty.store, faulty.key).value();
  ASSERT_TRUE(faulty.store->set(legacy, "old").has_value());
  // Installed after the legacy item is set. Only deletes fail, so the warm-up can read the legacy
  // item and write the current one before it is stopped.
  faulty.store->set_fault([](MemoryStore::Operation operation, const credential_store::Entry&) {
    if (operation == MemoryStore::Operation::remove) return std::optional<std::string>("cannot delete");
    return std::optional<std::string>();
  });
  faulty.gateway->client->prewarm_access_token_cache();
  faulty.store->set_fault({});
  EXPECT_EQ(faulty.store->read(legacy).value_or("?"), "old");
  EXPECT_EQ(faulty.store->read(current).value_or("?"), "old");  // written before the delete failed
  // Nothing cached: the first request reads the current item.
  ASSERT_TRUE(faulty.store->set(current, "newer").has_value());
  EXPECT_EQ(authorization_seen(*faulty.gateway), "Bearer newer");
}

TEST(TokenStoreFaults, DrainsRunOneAtATime) {
  FaultyGateway faulty;
  const std::string first_key = faulty.key;
  std::mutex mutex;
  std::condition_variable changed;
  bool first_writing = false;
  bool released = false;
  bool overlapped = false;
  // Holds the first origin's write open until the test releases it. A write for another origin in
  // that period is an overlap. The flags are shared between threads and are guarded by the mutex,
  // which the wait gives up while it sleeps. The ten-second limit keeps a failing test from
  // hanging.
  faulty.store->set_fault([&](MemoryStore::Operation operation, const credential_store::Entry& entry) {
    if (operation != MemoryStore::Operation::set) return std::optional<std::string>();
    std::unique_lock lock(mutex);
    if (entry.account != first_key) {
      overlapped = first_writing && !released;
      return std::optional<std::string>();
    }
    first_writing = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
    return std::optional<std::string>();
  });
  // Spawned with a future because the run() helper would block this thread until the write
  // finished, and the write is waiting for this thread to release it.
  auto first = asio::co_spawn(runtime::shared().io(),
                              faulty.gateway->client->store_access_token_for_current_backend("first"),
                              asio::use_future);
  {
    std::unique_lock lock(mutex);
    // Makes sure the first write is in progress before the second sign-in starts; otherwise the
    // two might run in either order.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return first_writing; }));
  }
  // A second sign-in, for another origin, while the first write is held: its drain waits.
  faulty.gateway->set_origin("http://127.0.0.1:9");
  auto second = asio::co_spawn(runtime::shared().io(),
                               faulty.gateway->client->store_access_token_for_current_backend("second"),
                               asio::use_future);
  // Released only once the second drain waits for the lock: a drain that did not wait would have
  // written meanwhile, which the fault records as an overlap.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A client waiting for its turn does not signal the condition variable, so the counter is
  // polled, with the 1 ms wait serving as a pause. The loop also ends at the deadline or as soon
  // as an overlap is seen.
  while (faulty.gateway->client->drains_waiting() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::unique_lock lock(mutex);
    if (overlapped) break;
    changed.wait_for(lock, std::chrono::milliseconds(1));
  }
  EXPECT_EQ(faulty.gateway->client->drains_waiting(), 1u);
  {
    // Changed under the mutex so that the held write cannot check the flag, miss the notification
    // and then sleep.
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  EXPECT_TRUE(first.get().has_value());
  EXPECT_TRUE(second.get().has_value());
  // Read without the lock, which is fine because both futures have completed by now.
  EXPECT_FALSE(overlapped);
  auto second_entry = api_client::access_token_entry(*faulty.store, "http___127.0.0.1_9").value();
  EXPECT_EQ(faulty.store->read(second_entry).value_or("?"), "second");
}

// Does the work of authorization_seen as a coroutine, so that a test can start the request and
// carry on while it is held up. The client is taken by value, which keeps it alive in the
// coroutine across suspensions.
asio::awaitable<std::string> authorization_of(std::shared_ptr<api_client::DesktopApiClient> client) {
  auto response = co_await client->send(get("/echo"));
  if (!response) co_return "failed: " + response.error();
  auto at = response->body.find("Authorization: ");
  // The prefix "Authorization: " has 15 characters. If it starts at 40 and the line ends at 67,
  // the value is the 12 characters of "Bearer newer".
  co_return at == std::string::npos ? ""
                                    : response->body.substr(at + 15, response->body.find('\n', at) - at - 15);
}

TEST(TokenStoreFaults, ALateKeychainReadNeverReplacesANewerEntry) {
  FaultyGateway faulty;
  ASSERT_TRUE(faulty.store->set(api_client::access_token_entry(*faulty.store, faulty.key).value(), "old")
                  .has_value());

  // The first read takes "old", then waits until the sign-in has stored a newer token.
  std::mutex mutex;
  std::condition_variable changed;
  bool reading = false;
  bool released = false;
  // Only reads are held, so the sign-in below can write its token while the first request is still
  // waiting for its lookup.
  faulty.store->set_fault([&](MemoryStore::Operation operation, const credential_store::Entry&) {
    if (operation != MemoryStore::Operation::read) return std::optional<std::string>();
    std::unique_lock lock(mutex);
    reading = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
    return std::optional<std::string>();
  });
  auto slow =
      asio::co_spawn(runtime::shared().io(), authorization_of(faulty.gateway->client), asio::use_future);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return reading; }));
  }
  // Completes while the read is held, so the cache already has the newer token when the older
  // lookup returns.
  ASSERT_TRUE(faulty.gateway->store_token("newer").has_value());
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  // The delayed request itself sends the newer token, so it uses the cache entry in preference to
  // its own late result.
  EXPECT_EQ(slow.get(), "Bearer newer");
  faulty.store->set_fault({});
  // A second request checks the cache after the late read: had that read overwritten the entry,
  // this would give "Bearer old".
  EXPECT_EQ(authorization_seen(*faulty.gateway), "Bearer newer");
}

}  // namespace
