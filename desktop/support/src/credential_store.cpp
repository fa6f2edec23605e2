#include "support/credential_store.h"

#include <libsecret/secret.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace credential_store {
namespace {

// Items are found by their attributes alone, whichever program wrote them.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "org.freedesktop.Secret.Generic",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return &schema;
}

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes attributes_of(const Entry& entry) {
  // The table borrows the strings; `entry` outlives every call that uses it.
  Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(entry.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(entry.account.c_str()));
  return table;
}

Error error_from(GError* error) {
  const bool locked = g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED);
  std::string message =
      locked ? std::string(LOCKED_MESSAGE) : std::string("Secret Service error: ") + error->message;
  g_error_free(error);
  return Error{locked ? Error::Kind::locked : Error::Kind::other, std::move(message)};
}

Error missing_item() { return Error{Error::Kind::missing, "No matching item in the Secret Service"}; }
Error locked_item() { return Error{Error::Kind::locked, std::string(LOCKED_MESSAGE)}; }

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Service = std::unique_ptr<SecretService, ObjectUnref>;

struct ItemsFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
// The items of one entry, unlocked ones first.
using Items = std::unique_ptr<GList, ItemsFree>;

bool any_locked(const Items& items) {
  for (GList* at = items.get(); at; at = at->next) {
    if (secret_item_get_locked(SECRET_ITEM(at->data))) return true;
  }
  return false;
}

SecretItem* first_unlocked(const Items& items) {
  for (GList* at = items.get(); at; at = at->next) {
    if (!secret_item_get_locked(SECRET_ITEM(at->data))) return SECRET_ITEM(at->data);
  }
  return nullptr;
}

// The password functions of libsecret (lookup, clear) answer "nothing" for an item whose unlock was
// refused, as for one that does not exist. Items are therefore searched without unlocking, so that a
// locked one is seen as such, and unlocked explicitly.
class SecretServiceStore final : public Store {
 public:
  std::expected<Entry, std::string> open(std::string_view service, std::string_view account) override {
    if (service.empty() || account.empty()) {
      return std::unexpected("Secret Service error: an item needs a service and an account");
    }
    return Entry{std::string(service), std::string(account)};
  }

  std::expected<std::string, Error> read(const Entry& entry) override {
    auto found = unlocked_items(entry, Need::one);
    if (!found) return std::unexpected(std::move(found.error()));
    SecretItem* item = first_unlocked(found->items);
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(item, nullptr, &error)) return std::unexpected(error_from(error));
    SecretValue* value = secret_item_get_secret(item);
    if (!value) return std::unexpected(locked_item());  // locked again since it was searched
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    std::string password(data, length);
    secret_value_unref(value);
    return password;
  }

  std::expected<void, Error> set(const Entry& entry, std::string_view password) override {
    GError* error = nullptr;
    auto attributes = attributes_of(entry);
    std::string label = entry.account + " (" + entry.service + ")";
    SecretValue* value =
        secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain");
    gboolean stored;
    {
      // Storing into a locked collection asks for its unlock too.
      std::lock_guard prompt(prompt_mutex_);
      stored =
          secret_password_storev_binary_sync(credential_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                             label.c_str(), value, nullptr, &error);
    }
    secret_value_unref(value);
    if (error) return std::unexpected(error_from(error));
    if (!stored) return std::unexpected(locked_item());
    return {};
  }

  std::expected<void, Error> remove(const Entry& entry) override {
    auto found = unlocked_items(entry, Need::all);
    if (!found) return std::unexpected(std::move(found.error()));
    for (GList* at = found->items.get(); at; at = at->next) {
      GError* error = nullptr;
      if (!secret_item_delete_sync(SECRET_ITEM(at->data), nullptr, &error))
        return std::unexpected(error ? error_from(error) : locked_item());
    }
    return {};
  }

 private:
  enum class Need { one, all };  // an unlocked item to read, or every item to delete
  struct Found {
    Service service;
    Items items;
  };

  std::expected<Found, Error> search(const Entry& entry) {
    GError* error = nullptr;
    Service service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service) return std::unexpected(error_from(error));
    auto attributes = attributes_of(entry);
    Items items(secret_service_search_sync(service.get(), credential_schema(), attributes.get(),
                                           SECRET_SEARCH_ALL, nullptr, &error));
    if (error) return std::unexpected(error_from(error));
    if (!items) return std::unexpected(missing_item());
    return Found{std::move(service), std::move(items)};
  }

  static bool enough(const Found& found, Need need) {
    return need == Need::one ? first_unlocked(found.items) != nullptr : !any_locked(found.items);
  }

  // The entry's items, with as many unlocked as `need` asks for: the Secret Service prompts for the
  // unlock, one prompt at a time. A call that waited while another's prompt was open looks again and
  // takes that prompt's outcome: a refused prompt is not asked again at once.
  std::expected<Found, Error> unlocked_items(const Entry& entry, Need need) {
    const std::uint64_t prompts_before = prompts_.load();
    auto found = search(entry);
    if (!found || enough(*found, need)) return found;
    std::lock_guard prompt(prompt_mutex_);
    if (prompts_.load() != prompts_before) {
      found = search(entry);
      if (!found || enough(*found, need)) return found;
      return std::unexpected(locked_item());
    }
    prompts_.fetch_add(1);
    GList* locked = nullptr;
    for (GList* at = found->items.get(); at; at = at->next) {
      if (secret_item_get_locked(SECRET_ITEM(at->data))) locked = g_list_prepend(locked, at->data);
    }
    GError* error = nullptr;
    secret_service_unlock_sync(found->service.get(), locked, nullptr, nullptr, &error);
    g_list_free(locked);
    if (error) return std::unexpected(error_from(error));
    // A refused or impossible prompt is no error for libsecret: the items just stay locked.
    found = search(entry);
    if (!found || enough(*found, need)) return found;
    return std::unexpected(locked_item());
  }

  // The prompt is the desktop's, so there is one at a time in the process, whichever store asks.
  static inline std::mutex prompt_mutex_;
  static inline std::atomic<std::uint64_t> prompts_{0};  // unlock prompts begun
};

constexpr const char* SECRET_SERVICE_NAME = "org.freedesktop.secrets";
constexpr int BUS_CALL_TIMEOUT_MS = 5000;

// One call to the bus itself; nullptr when it fails.
GVariant* ask_bus(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(reply_type),
                                     G_DBUS_CALL_FLAGS_NONE, BUS_CALL_TIMEOUT_MS, nullptr, nullptr);
}

}  // namespace

std::expected<void, std::string> find_secret_service() {
  // A connection of its own, so that the answer follows the environment of this moment.
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  GDBusConnection* bus = nullptr;
  if (address) {
    bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (!bus) {
    std::string reason = std::string("no session bus: ") + error->message;
    g_error_free(error);
    return std::unexpected(std::move(reason));
  }
  bool present = true;  // when the bus cannot say, the store reports what goes wrong
  if (GVariant* owned = ask_bus(bus, "NameHasOwner", g_variant_new("(s)", SECRET_SERVICE_NAME), "(b)")) {
    gboolean has_owner = FALSE;
    g_variant_get(owned, "(b)", &has_owner);
    g_variant_unref(owned);
    if (!has_owner) {
      present = false;
      if (GVariant* names = ask_bus(bus, "ListActivatableNames", nullptr, "(as)")) {
        GVariantIter* iter = nullptr;
        const gchar* name = nullptr;
        g_variant_get(names, "(as)", &iter);
        while (g_variant_iter_next(iter, "&s", &name)) {
          if (g_strcmp0(name, SECRET_SERVICE_NAME) == 0) present = true;
        }
        g_variant_iter_free(iter);
        g_variant_unref(names);
      } else {
        present = true;
      }
    }
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  if (!present) return std::unexpected(std::string("no Secret Service provider on the session bus"));
  return {};
}

std::shared_ptr<Store> secret_service_store() { return std::make_shared<SecretServiceStore>(); }

void MemoryStore::set_fault(Fault fault) {
  std::lock_guard lock(mutex_);
  fault_ = std::move(fault);
}

std::optional<std::string> MemoryStore::injected_fault(Operation operation, const Entry& entry) {
  Fault fault;
  {
    std::lock_guard lock(mutex_);
    fault = fault_;
  }
  if (!fault) return std::nullopt;
  return fault(operation, entry);
}

std::expected<Entry, std::string> MemoryStore::open(std::string_view service, std::string_view account) {
  Entry entry{std::string(service), std::string(account)};
  if (auto fault = injected_fault(Operation::open, entry)) return std::unexpected(*fault);
  return entry;
}

std::expected<std::string, Error> MemoryStore::read(const Entry& entry) {
  // The value is taken before the fault is asked, so that a fault that waits models a slow read.
  std::optional<std::string> password;
  {
    std::lock_guard lock(mutex_);
    auto found = items_.find({entry.service, entry.account});
    if (found != items_.end()) password = found->second;
  }
  if (auto fault = injected_fault(Operation::read, entry))
    return std::unexpected(Error{Error::Kind::other, *fault});
  if (!password) return std::unexpected(Error{Error::Kind::missing, "No matching item"});
  return std::move(*password);
}

std::expected<void, Error> MemoryStore::set(const Entry& entry, std::string_view password) {
  if (auto fault = injected_fault(Operation::set, entry))
    return std::unexpected(Error{Error::Kind::other, *fault});
  std::lock_guard lock(mutex_);
  items_[{entry.service, entry.account}] = std::string(password);
  return {};
}

std::expected<void, Error> MemoryStore::remove(const Entry& entry) {
  if (auto fault = injected_fault(Operation::remove, entry)) {
    return std::unexpected(Error{Error::Kind::other, *fault});
  }
  std::lock_guard lock(mutex_);
  if (items_.erase({entry.service, entry.account}) == 0) {
    return std::unexpected(Error{Error::Kind::missing, "No matching item"});
  }
  return {};
}

}  // namespace credential_store
