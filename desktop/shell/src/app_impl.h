#pragma once
// The application's state shared by the shell's source files. Main thread unless said otherwise.
#include "resources.h"
#include "shell/app.h"
#include "shell/grants.h"
#include "shell/message_slices.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
  bool opened_by_page = false;  // a window the page asked for (window.open): no bridge, no grants
  MessageSlices slices;         // a long message on its way from the page
};

// A page's listener of an event; `target` limits it to events sent to that window (nothing: any).
struct Listener {
  std::uint64_t id = 0;
  WebKitWebView* view = nullptr;
  std::string event;
  std::optional<std::string> target;
  bool application = false;  // registered as an application event listener
};

// An accelerator of a menu action, as GTK writes it.
struct Accel {
  std::string action;
  std::string accelerator;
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
  std::string bridge_key;     // what the main window's bridge puts on each message; see bridge_key()
  std::map<std::string, const Builtin*, std::less<>> builtins;
  PermissionCatalogue catalogue;
  bool intercept_links = false;

  GtkApplication* gtk = nullptr;
  GMenu* menubar = nullptr;  // set before the windows exist; install_menu replaces its content
  WebKitWebContext* web_context = nullptr;
  std::vector<std::unique_ptr<WindowState>> windows;
  // The files the downloads saved: the only ones a page may have revealed.
  std::set<std::string, std::less<>> finished_downloads;
  std::vector<nlohmann::json> served_calls;    // automation mode only
  std::vector<ipc::Responder> never_answered;  // calls that end with the process (exit, relaunch)
  Resources resources;
  std::vector<Listener> listeners;
  std::uint64_t next_listener = 1;
  std::optional<Rid> installed_menu;  // the page's menu shown as the menu bar
  unsigned opened_windows = 0;        // windows the pages opened so far, for their labels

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
// The key of this process's bridge, made on first use.
const std::string& bridge_key(App::Impl& impl);
// `html` with a first script that hands the bridge its key: only for pages of the main window.
std::string with_bridge_key(const App::Impl& impl, std::string_view html);
inline constexpr const char* BRIDGE_KEY_REFUSAL =
    "commands are only accepted from the top frame of the application's own pages in its main window";

// scheme.cpp
void register_app_scheme(App::Impl& impl);

// builtins_core.cpp
Plugin core_plugin();

// menu_gtk.cpp
void add_menu_actions(App::Impl& impl);
std::expected<void, std::string> install_menu(App::Impl& impl, const MenuBar& menu);

// automation.cpp
void enable_automation(App::Impl& impl);

// single_instance.cpp
GApplicationFlags application_flags(const RunOptions& options);
// A later launch was handed over to this process: its main window comes to the front.
void present_existing_window(App::Impl& impl);
// Gives the application id's bus name up, so that a copy started now becomes the running instance.
void release_unique_name(App::Impl& impl);

// Delivers an event to the web views that show the app's content, all of them or those of the
// window labelled `target`. Main thread.
void deliver_event(App::Impl& impl, const std::string& name, const nlohmann::json& payload,
                   const std::optional<std::string>& target);
WindowState* window_state(App::Impl& impl, const Window& window);
WindowState* window_state(App::Impl& impl, std::string_view label);

// menu_gtk.cpp
const char* predefined_action_name(Predefined which);
std::expected<std::string, std::string> checked_accelerator(std::string_view accelerator);
// Shows `bar` as the menu bar, with its accelerators in place of every earlier one.
void replace_menubar(App::Impl& impl, GMenu* bar, const std::vector<Accel>& accels);

// menu_model.cpp: the page's menus rendered as GMenu models.
GMenu* render_menu(App::Impl& impl, Rid menu, std::vector<Accel>& accels);
// After a change of any menu entry: the menu bar and tray menus that show page menus are rebuilt.
void menus_changed(App::Impl& impl);
GSimpleAction* make_item_action(App::Impl& impl, Rid rid, const MenuNode& node);

// tray.cpp
void trays_menus_changed(App::Impl& impl);

// new_windows.cpp: window.open and target=_blank give a window of their own.
void connect_new_windows(App::Impl& impl, WindowState& state);

// builtins_path.cpp: the user's download folder (XDG), when there is a home folder.
std::optional<std::filesystem::path> download_directory();

// downloads.cpp
void connect_downloads(App::Impl& impl);
void connect_download_policy(App::Impl& impl, WindowState& state);

}  // namespace shell
