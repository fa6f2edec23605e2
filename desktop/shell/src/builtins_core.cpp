// The core plug-in: the built-in groups put together, with its default set.
#include "builtins.h"

#include <set>

namespace shell {
namespace {

void served_calls(BuiltinCall call) { call.respond(nlohmann::json(impl_of(call).served_calls)); }

// Window changes that a grant set must name one by one: they are not in "core:default".
const std::set<std::string, std::less<>> EXPLICIT_ONLY = {
    "window:start-dragging", "window:set-theme", "window:set-background-color",
    "window:set-size",       "window:set-title",
};

}  // namespace

Plugin core_plugin() {
  Plugin plugin;
  plugin.name = "core";
  for (auto group : {app_builtins, image_builtins, menu_builtins, path_builtins, tray_builtins,
                     webview_builtins, window_builtins})
    for (Builtin& builtin : group()) plugin.builtins.push_back(std::move(builtin));
  for (const Builtin& builtin : plugin.builtins)
    if (!EXPLICIT_ONLY.contains(builtin.permission)) plugin.default_permissions.push_back(builtin.permission);
  // Granted to every window in automation mode only, never by a grant set.
  plugin.builtins.push_back({"shell:served_calls", "automation:served-calls", served_calls});
  return plugin;
}

}  // namespace shell
