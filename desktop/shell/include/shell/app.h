#pragma once
// The application: a builder that collects plug-ins, the setup hook, the menu-event handler and the
// command dispatcher, and runs the GTK application with a compiled-in Context. The shell creates the
// windows of the context, then runs the setup hook once on the main thread, then the event loop.
#include "shell/context.h"
#include "shell/menu.h"

#include <support/ipc.h>

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace shell {

class App;

// A window of the application with its web view. Main thread only.
struct Window {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
};

// One call of a built-in command from a page.
struct BuiltinCall {
  App& app;
  Window& window;
  std::string name;
  nlohmann::json args;
  std::vector<std::string> url_scope;  // the scope of the permission, when it has one
  ipc::Responder respond;              // exactly once, from any thread
};

struct Builtin {
  std::string name;        // "shell:open_url"
  std::string permission;  // "opener:open-url"
  std::function<void(BuiltinCall call)> run;
};

// A plug-in adds built-in commands, their permissions and its default set ("<name>:default"), and may
// act once the windows exist (before the setup hook).
struct Plugin {
  std::string name;
  std::vector<Builtin> builtins;
  std::vector<std::string> permissions;  // besides those of its built-ins
  std::vector<std::string> default_permissions;
  std::function<void(App& app)> on_start;
};

using SetupHook = std::function<std::expected<void, std::string>(App& app)>;
using MenuEventHandler = std::function<void(App& app, std::string_view id)>;
// Takes a page's call of a host command; false: not one of its commands ("Command {} not found").
using InvokeHandler = std::function<bool(App& app, ipc::Call call, ipc::Responder respond)>;

struct RunOptions {
  bool automation = false;        // WebKitWebDriver drives the main web view
  std::vector<std::string> args;  // the command line, for a relaunch
};

// Reads the shell's own arguments ("--automation"); others are left alone.
RunOptions parse_run_options(std::span<char* const> args);

class Builder {
 public:
  Builder& plugin(Plugin plugin);
  Builder& setup(SetupHook hook);
  Builder& on_menu_event(MenuEventHandler handler);
  Builder& invoke_handler(InvokeHandler handler);

  // Runs until the application quits; the exit status. An error when GTK cannot start or the context
  // is unusable (its grants name an unknown permission).
  std::expected<int, std::string> run(Context context, RunOptions options);

 private:
  std::vector<Plugin> plugins_;
  SetupHook setup_;
  MenuEventHandler menu_event_;
  InvokeHandler invoke_;
};

class App {
 public:
  struct Impl;
  explicit App(Impl& impl) : impl_(impl) {}

  const Context& context() const;
  bool automation() const;
  Impl& internals() { return impl_; }  // for the shell's own source files

  // The window with that label, if it is open. Main thread.
  Window* window(std::string_view label);

  // Sends an event to every web view that shows the app's content. Any thread.
  void emit(const std::string& name, const nlohmann::json& payload);

  // Per-user directories named by the context's identifier.
  std::expected<std::filesystem::path, std::string> config_dir() const;
  std::optional<std::filesystem::path> log_dir() const;

  // Replaces the menu bar. Main thread.
  std::expected<void, std::string> set_menu(const MenuBar& menu);

  // Quits the event loop; run() then returns `code`. Any thread.
  void exit(int code);
  // Starts the executable again with the same arguments, then exits. Any thread.
  std::expected<void, std::string> relaunch();

  // Runs `fn` on the main thread (at once when called there).
  void run_on_main(std::function<void()> fn);

  // Managed state: one shared object per type, kept until the process ends.
  template <class T>
  void manage(std::shared_ptr<T> state) {
    manage_any(typeid(T), std::move(state));
  }
  template <class T>
  T* state() {
    return static_cast<T*>(state_any(typeid(T)));
  }

 private:
  void manage_any(std::type_index type, std::shared_ptr<void> state);
  void* state_any(std::type_index type);
  Impl& impl_;
};

// Web view helpers for menu actions. Failures are ignored.
void evaluate_script(Window& window, const std::string& script);
bool inspector_open(Window& window);
void toggle_inspector(Window& window);

}  // namespace shell
