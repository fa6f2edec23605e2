#pragma once
// The application's state shared by the shell's source files. Main thread unless said otherwise.
#include "shell/app.h"
#include "shell/grants.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace shell {

struct WindowState {
  App::Impl* impl = nullptr;
  Window window;
  const WindowConfig* config = nullptr;
  Permissions permissions;
  WebKitUserContentManager* content = nullptr;
  GtkCssProvider* background = nullptr;
};

struct App::Impl {
  Context context;
  RunOptions options;
  std::vector<Plugin> plugins;
  SetupHook setup;
  MenuEventHandler menu_event;
  InvokeHandler invoke;

  std::string scheme;         // the app-content scheme: "<short name>"
  std::string bridge_global;  // "__<SHORT NAME>_SHELL__"
  std::map<std::string, const Builtin*, std::less<>> builtins;
  PermissionCatalogue catalogue;
  bool intercept_links = false;

  GtkApplication* gtk = nullptr;
  GMenu* menubar = nullptr;  // set before the windows exist; install_menu replaces its content
  WebKitWebContext* web_context = nullptr;
  std::vector<std::unique_ptr<WindowState>> windows;
  bool prefer_dark_default = false;
  std::vector<nlohmann::json> served_calls;    // automation mode only
  std::vector<ipc::Responder> never_answered;  // calls that end with the process (exit, relaunch)

  std::mutex states_lock;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;

  std::atomic<int> exit_code{0};
  bool setup_failed = false;
  std::string executable;

  App app{*this};
};

// Whether `uri` is a page of the app's own content (scheme and host "localhost").
bool is_app_content(const App::Impl& impl, const char* uri);
std::string app_url(const App::Impl& impl, std::string_view path);

// window.cpp
std::expected<void, std::string> create_window(App::Impl& impl, const WindowConfig& config);
void set_window_background(WindowState& state, Rgba colour);

// bridge.cpp
std::string bridge_script(const App::Impl& impl);
void connect_bridge(App::Impl& impl, WindowState& state);

// scheme.cpp
void register_app_scheme(App::Impl& impl);

// builtins_core.cpp
Plugin core_plugin();

// menu_gtk.cpp
void add_menu_actions(App::Impl& impl);
std::expected<void, std::string> install_menu(App::Impl& impl, const MenuBar& menu);

// automation.cpp
void enable_automation(App::Impl& impl);

}  // namespace shell
