#pragma once
// The core built-ins, one list per group; core_plugin (builtins_core.cpp) puts them together.
#include "app_impl.h"

#include <vector>

namespace shell {

std::vector<Builtin> app_builtins();      // application information, events, resources
std::vector<Builtin> image_builtins();    // images
std::vector<Builtin> menu_builtins();     // menus and their items
std::vector<Builtin> path_builtins();     // base directories and path operations
std::vector<Builtin> tray_builtins();     // tray icons
std::vector<Builtin> webview_builtins();  // web views
std::vector<Builtin> window_builtins();   // window queries and changes

inline App::Impl& impl_of(const BuiltinCall& call) { return call.app.internals(); }

}  // namespace shell
