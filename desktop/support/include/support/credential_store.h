#pragma once
// Passwords kept by the platform's credential store, one item per service and account. The real
// store is the Secret Service (libsecret); the in-memory store serves tests that must inject faults.
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace credential_store {

struct Error {
  // `locked`: the item exists but its collection is locked, and unlocking it was refused or could
  // not be asked for; unlike `missing`, the item is still there.
  enum class Kind { missing, locked, other };
  Kind kind = Kind::other;
  std::string message;  // the store's description of the fault

  bool is_missing() const { return kind == Kind::missing; }
  bool is_locked() const { return kind == Kind::locked; }
};

// The item of one service and account.
struct Entry {
  std::string service;
  std::string account;
};

class Store {
 public:
  virtual ~Store() = default;

  // Fails with the store's description when it cannot address such an item.
  virtual std::expected<Entry, std::string> open(std::string_view service, std::string_view account) = 0;
  // The password; an Error of kind `missing` when there is no item, `locked` when it cannot be
  // unlocked.
  virtual std::expected<std::string, Error> read(const Entry& entry) = 0;
  // Creates the item or replaces its password; `locked` when the collection cannot be unlocked.
  virtual std::expected<void, Error> set(const Entry& entry, std::string_view password) = 0;
  // Deletes the item; an Error of kind `missing` when there was none, `locked` when it cannot be
  // unlocked (the item then stays).
  virtual std::expected<void, Error> remove(const Entry& entry) = 0;
};

// Whether the session bus has a Secret Service provider: one running, or one the bus can start. The
// error says why there is none (no session bus to reach, or no provider on it). A provider that is
// locked or refuses requests counts as present: its errors are the store's to report. Blocks for at
// most a few seconds.
std::expected<void, std::string> find_secret_service();

// The user's default Secret Service collection, items carrying the attributes `service` and
// `account`. All calls block; they may be made from any thread. A locked item is unlocked through the
// Secret Service's own prompt, one prompt at a time: calls that found the item locked while a prompt
// was open take its outcome instead of opening another.
std::shared_ptr<Store> secret_service_store();

// The description of a locked item.
inline constexpr std::string_view LOCKED_MESSAGE = "The keyring is locked";

// A store in memory. `fault`, when set, is asked at every operation and fails it with the text it
// returns: before open, set and remove change anything; after read has taken its value, so that a
// fault that waits models a slow read. Thread-safe.
class MemoryStore final : public Store {
 public:
  enum class Operation { open, read, set, remove };
  using Fault = std::function<std::optional<std::string>(Operation, const Entry&)>;

  void set_fault(Fault fault);

  std::expected<Entry, std::string> open(std::string_view service, std::string_view account) override;
  std::expected<std::string, Error> read(const Entry& entry) override;
  std::expected<void, Error> set(const Entry& entry, std::string_view password) override;
  std::expected<void, Error> remove(const Entry& entry) override;

 private:
  std::optional<std::string> injected_fault(Operation operation, const Entry& entry);

  std::mutex mutex_;
  Fault fault_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
};

}  // namespace credential_store
