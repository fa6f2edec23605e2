// Application information, events and resource handles.
#include "builtin_args.h"
#include "builtins.h"
#include "text.h"

#include <cstdlib>

namespace shell {
namespace {

// The ASCII test does not depend on the locale, and bytes of multi-byte UTF-8 characters fail it.
// "app:file/opened_1" passes; an empty name, "a b" and "a.b" do not.
bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!g_ascii_isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  return true;
}

// Handlers that take an event name go through here, so listening, unlistening and emitting accept
// the same set of names.
std::expected<std::string, std::string> event_name(const BuiltinCall& call) {
  auto name = args::text(call, "event");
  if (!name) return name;
  if (!valid_event_name(*name))
    return std::unexpected(
        args::invalid(call, "event", "event names hold only letters, digits and the characters - / : _"));
  return name;
}

void app_info(BuiltinCall call) {
  const Context& c = call.app.context();
  call.respond(
      nlohmann::json{{"name", c.product_name}, {"version", c.version}, {"identifier", c.identifier}});
}

void app_name(BuiltinCall call) { call.respond(call.app.context().product_name); }
void app_version(BuiltinCall call) { call.respond(call.app.context().version); }
void app_identifier(BuiltinCall call) { call.respond(call.app.context().identifier); }

// How the running executable was installed, as the packaging formats announce it; null for a plain
// executable.
void app_bundle_type(BuiltinCall call) {
  // Only the presence of a variable counts, so one set to an empty string still matches. The first
  // match wins when several are set.
  if (std::getenv("APPIMAGE")) return call.respond("appimage");
  if (std::getenv("FLATPAK_ID")) return call.respond("flatpak");
  if (std::getenv("SNAP")) return call.respond("snap");
  call.respond(nullptr);
}

void app_shell_version(BuiltinCall call) { call.respond(TROVENA_SHELL_VERSION); }

// Application and event listeners draw ids from one counter and share one list, so an id is not
// reused between the two kinds; the application flag tells them apart. The calling web view is
// stored as the owner, which remove_listener checks later.
std::uint64_t add_listener(BuiltinCall& call, std::string event, std::optional<std::string> target,
                           bool application) {
  App::Impl& impl = impl_of(call);
  std::uint64_t id = impl.next_listener++;
  impl.listeners.push_back({id, call.window.web_view, std::move(event), std::move(target), application});
  return id;
}

// An entry goes only if id, event, kind and calling web view all match, so a page cannot remove
// another view's listener by guessing its id. When nothing matches the answer is still null, which
// makes a repeated removal harmless.
void remove_listener(BuiltinCall call, bool application) {
  auto name = event_name(call);
  if (!name) return call.respond(std::unexpected(name.error()));
  auto id = args::number(call, "id");
  if (!id) return call.respond(std::unexpected(id.error()));
  auto& listeners = impl_of(call).listeners;
  std::erase_if(listeners, [&](const Listener& l) {
    return l.id == static_cast<std::uint64_t>(*id) && l.event == *name && l.application == application &&
           l.view == call.window.web_view;
  });
  call.respond(nullptr);
}

// Registers without a target, and with the application flag that app_remove_listener must match.
void app_register_listener(BuiltinCall call) {
  auto name = event_name(call);
  if (!name) return call.respond(std::unexpected(name.error()));
  call.respond(add_listener(call, *name, std::nullopt, true));
}

void app_remove_listener(BuiltinCall call) { remove_listener(std::move(call), true); }

// An absent or null target is stored as nullopt; a given one is stored as text without checking
// that such a window exists.
void event_listen(BuiltinCall call) {
  auto name = event_name(call);
  if (!name) return call.respond(std::unexpected(name.error()));
  auto target = args::optional_text(call, "target");
  if (!target) return call.respond(std::unexpected(target.error()));
  call.respond(add_listener(call, *name, *target, false));
}

void event_unlisten(BuiltinCall call) { remove_listener(std::move(call), false); }

// A missing payload is sent as null, so listeners cannot tell it from an explicit null.
void event_emit(BuiltinCall call) {
  auto name = event_name(call);
  if (!name) return call.respond(std::unexpected(name.error()));
  const nlohmann::json* payload = args::find(call, "payload");
  call.app.emit(*name, payload ? *payload : nlohmann::json(nullptr));
  call.respond(nullptr);
}

void event_emit_to(BuiltinCall call) {
  auto name = event_name(call);
  if (!name) return call.respond(std::unexpected(name.error()));
  auto target = args::text(call, "target");
  if (!target) return call.respond(std::unexpected(target.error()));
  App::Impl& impl = impl_of(call);
  // An unknown label is an error for the sender, where event_emit has no target to check. The test
  // comes before delivery, so nothing is sent in that case.
  if (!window_state(impl, *target))
    return call.respond(std::unexpected(text::format("no window labelled `{}`", *target)));
  const nlohmann::json* payload = args::find(call, "payload");
  deliver_event(impl, *name, payload ? *payload : nlohmann::json(nullptr), *target);
  call.respond(nullptr);
}

// Closes just the one handle. Menus that list it keep the number in their items, and lookups there
// skip it once it is gone.
void resources_close(BuiltinCall call) {
  auto rid = args::handle(call, "rid");
  if (!rid) return call.respond(std::unexpected(rid.error()));
  App::Impl& impl = impl_of(call);
  auto it = impl.resources.table.find(*rid);
  if (it == impl.resources.table.end())
    return call.respond(std::unexpected(text::format("no resource with handle {}", *rid)));
  // The action's name is read from the node, so the action has to leave the application's action
  // map before the entry is erased. Nodes without an action, such as separators, have nothing to
  // remove.
  if (auto* node = std::get_if<MenuNode>(&it->second); node && node->action)
    g_action_map_remove_action(G_ACTION_MAP(impl.gtk), g_action_get_name(G_ACTION(node->action.get())));
  // Noted before the erase, which makes the iterator invalid.
  bool menu = std::holds_alternative<MenuNode>(it->second);
  impl.resources.table.erase(it);
  // The installed menu is cleared before menus_changed runs, so that call does not find a handle
  // that no longer exists.
  if (impl.installed_menu == *rid) impl.installed_menu.reset();
  if (menu) menus_changed(impl);
  call.respond(nullptr);
}

}  // namespace

// Each row gives the command name, the permission and the handler. core_plugin puts the
// permissions listed here into the default set unless EXPLICIT_ONLY names them, so a new row is
// granted by default until it is added there.
std::vector<Builtin> app_builtins() {
  return {
      {"shell:app_info", "app:info", app_info},
      {"shell:app_name", "app:name", app_name},
      {"shell:app_version", "app:version", app_version},
      {"shell:app_identifier", "app:identifier", app_identifier},
      {"shell:app_bundle_type", "app:bundle-type", app_bundle_type},
      {"shell:app_shell_version", "app:shell-version", app_shell_version},
      {"shell:app_register_listener", "app:register-listener", app_register_listener},
      {"shell:app_remove_listener", "app:remove-listener", app_remove_listener},
      {"shell:event_listen", "event:listen", event_listen},
      {"shell:event_unlisten", "event:unlisten", event_unlisten},
      {"shell:event_emit", "event:emit", event_emit},
      {"shell:event_emit_to", "event:emit-to", event_emit_to},
      {"shell:resources_close", "resources:close", resources_close},
  };
}

}  // namespace shell
