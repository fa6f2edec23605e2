/*
 * Starts the application and carries calls and events between native code and the pages in its
 * windows. Builder gathers plug-ins and hooks, and run moves them into one App::Impl, which the
 * GTK callbacks, the App methods and the free functions below all share. Before the main loop
 * starts, run collects the plug-ins' commands and checks each configured window's grants against
 * them; startup then registers the page scheme, and the first activation creates the windows and
 * runs the start hooks. Work for the pages goes through run_on_main, because GTK and WebKit may be
 * used only from the main thread.
 */
#include "app_impl.h"

#include "shell/painting.h"
#include "shell/paths.h"

#include <cstdio>
#include <cstring>
#include "text.h"

namespace shell {
namespace {

// Carries a std::function through GLib's untyped data pointer. run_on_main allocates it and
// free_main_job deletes it once GLib is finished with it.
struct MainJob {
  std::function<void()> fn;
};

gboolean run_main_job(gpointer data) {
  static_cast<MainJob*>(data)->fn();
  // Without this value GLib would keep the source and run the job again.
  return G_SOURCE_REMOVE;
}

void free_main_job(gpointer data) { delete static_cast<MainJob*>(data); }

std::string lower_ascii(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back(static_cast<char>(g_ascii_tolower(c)));
  return out;
}

// A URI scheme name of the short package name: letters, digits, '+', '-', '.'; "app" when none is usable.
std::string scheme_name(const Context& context) {
  // "Notes-2" gives "notes-2", while "2do" (leading digit) and "My App" (space) both give "app".
  std::string name = lower_ascii(context.package.short_name);
  bool valid = !name.empty() && g_ascii_isalpha(name[0]);
  for (char c : name) valid = valid && (g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.');
  return valid ? name : "app";
}

// Every character other than an ASCII letter or digit becomes '_', so that the result can be
// written after "window." in a script: "my-app" gives "__MY_APP_SHELL__", an empty name
// "__APP_SHELL__".
std::string bridge_global_name(const Context& context) {
  std::string name = "__";
  for (char c : context.package.short_name.empty() ? std::string("app") : context.package.short_name)
    name.push_back(g_ascii_isalnum(c) ? g_ascii_toupper(c) : '_');
  return name + "_SHELL__";
}

// Read once at start and kept for relaunch. An unreadable link gives "", which relaunch reports as
// an error.
std::string running_executable() {
  g_autofree char* path = g_file_read_link("/proc/self/exe", nullptr);
  return path ? path : "";
}

// Fills the command table and the permission catalogue. The table points at the Builtin objects
// inside impl.plugins, so that list must be complete before this runs and must not change
// afterwards.
std::expected<void, std::string> collect_plugins(App::Impl& impl) {
  for (const Plugin& plugin : impl.plugins) {
    for (const Builtin& builtin : plugin.builtins) {
      if (!impl.builtins.emplace(builtin.name, &builtin).second)
        return std::unexpected(text::format("the built-in command {} is defined twice", builtin.name));
      // Automation permissions come with --automation, never from a grant set.
      if (!builtin.permission.starts_with("automation:"))
        impl.catalogue.permissions.insert(builtin.permission);
    }
    impl.catalogue.permissions.insert(plugin.permissions.begin(), plugin.permissions.end());
    impl.catalogue.default_sets[plugin.name + ":default"] = plugin.default_permissions;
  }
  return {};
}

void on_activate(GtkApplication*, gpointer data) {
  auto& impl = *static_cast<App::Impl*>(data);
  if (!impl.windows.empty()) return present_existing_window(impl);  // a later launch handed over
  add_menu_actions(impl);
  for (const WindowConfig& config : impl.context.windows) {
    // A window that fails is only logged; the remaining ones are still created.
    if (auto created = create_window(impl, config); !created) {
      std::fprintf(stderr, "failed to create window %s: %s\n", config.label.c_str(), created.error().c_str());
    }
  }
  for (const Plugin& plugin : impl.plugins)
    if (plugin.on_start) plugin.on_start(impl.app);
  // Runs last, when the windows exist and the plug-ins have started. A failure quits the loop, and
  // run then returns 101.
  if (impl.setup) {
    if (auto ok = impl.setup(impl.app); !ok) {
      std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                   ok.error().c_str());
      impl.setup_failed = true;
      g_application_quit(G_APPLICATION(impl.gtk));
    }
  }
}

// Only in the instance that runs: a launch that hands over never builds a web context.
void on_startup(GtkApplication*, gpointer data) {
  auto& impl = *static_cast<App::Impl*>(data);
  register_app_scheme(impl);
  forward_theme_changes(impl);
}

}  // namespace

bool is_app_content(const App::Impl& impl, const char* uri) {
  if (!uri) return false;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* host = g_uri_get_host(parsed);
  bool ours =
      impl.scheme == lower_ascii(g_uri_get_scheme(parsed)) && host && std::strcmp(host, "localhost") == 0;
  // `host` points into `parsed`, so the comparison has to be done before this.
  g_uri_unref(parsed);
  return ours;
}

std::string app_url(const App::Impl& impl, std::string_view path) {
  // The start page is served for "/": the page's router then sees the root path.
  if (path == "index.html" || path == "/index.html") path = "";
  // The format below adds its own slash: "/settings" and "settings" both give
  // "<scheme>://localhost/settings".
  if (path.starts_with('/')) path.remove_prefix(1);
  return text::format("{}://localhost/{}", impl.scheme, path);
}

// Keeps every non-null argument, the program name and "--automation" included, because relaunch
// passes the same list on.
RunOptions parse_run_options(std::span<char* const> args) {
  RunOptions options;
  for (char* arg : args) {
    if (!arg) continue;
    options.args.emplace_back(arg);
    if (std::strcmp(arg, "--automation") == 0) options.automation = true;
  }
  return options;
}

Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_menu_event(MenuEventHandler handler) {
  menu_event_ = std::move(handler);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

// Empties the builder, so one builder serves one run. Errors are returned before the main loop
// starts; after it, the result is the exit status.
std::expected<int, std::string> Builder::run(Context context, RunOptions options) {
  // Comes before GTK is initialised, as it may change the environment and GTK can start threads.
  prefer_cpu_painting_without_gpu();
  // The windows' WM_CLASS is the application id, as the desktop entry's StartupWMClass says.
  bool valid_id = g_application_id_is_valid(context.identifier.c_str());
  if (valid_id) g_set_prgname(context.identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected("failed to initialise GTK: cannot open the display");
  // GTK's own class would be the name with a capital first letter ("Io.…").
  if (valid_id) gdk_set_program_class(context.identifier.c_str());
  auto impl = std::make_unique<App::Impl>();
  impl->context = std::move(context);
  impl->options = std::move(options);
  impl->plugins.push_back(core_plugin());
  for (Plugin& plugin : plugins_) impl->plugins.push_back(std::move(plugin));
  impl->setup = std::move(setup_);
  impl->menu_event = std::move(menu_event_);
  impl->invoke = std::move(invoke_);
  impl->scheme = scheme_name(impl->context);
  impl->bridge_global = bridge_global_name(impl->context);
  impl->executable = running_executable();
  if (auto ok = collect_plugins(*impl); !ok) return std::unexpected(ok.error());
  // The resolved permissions are dropped: this pass only makes an unknown grant name stop the
  // start instead of surfacing when the window is created.
  for (const WindowConfig& window : impl->context.windows) {
    auto permissions = resolve_permissions(impl->context.grants, window.label, impl->catalogue);
    if (!permissions) return std::unexpected(permissions.error());
  }
  if (!g_application_id_is_valid(impl->context.identifier.c_str()))
    return std::unexpected(text::format("invalid application identifier `{}`", impl->context.identifier));

  g_set_application_name(impl->context.product_name.c_str());
  impl->gtk = gtk_application_new(impl->context.identifier.c_str(), application_flags(impl->options));
  g_signal_connect(impl->gtk, "startup", G_CALLBACK(on_startup), impl.get());
  g_signal_connect(impl->gtk, "activate", G_CALLBACK(on_activate), impl.get());
  // GLib gets no arguments to parse; they are already in impl->options.
  int status = g_application_run(G_APPLICATION(impl->gtk), 0, nullptr);
  // A failed setup wins over everything, then a non-zero status from GLib, then the code given to
  // App::exit: after exit(3) the loop ends with 0 and the result is 3.
  if (impl->setup_failed)
    status = 101;
  else if (status == 0)
    status = impl->exit_code.load();
  // The process ends with the application: the windows, web views and their processes go with it.
  // Nothing is torn down here, so late answers from tasks find their objects still there.
  impl.release();
  return status;
}

const Context& App::context() const { return impl_.context; }

bool App::automation() const { return impl_.options.automation; }

// Null also for a window whose native window or web view is missing; window_state by label returns
// its state even then.
Window* App::window(std::string_view label) {
  for (auto& state : impl_.windows)
    if (state->window.label == label && state->window.window && state->window.web_view) return &state->window;
  return nullptr;
}

void App::emit(const std::string& name, const nlohmann::json& payload) {
  Impl* impl = &impl_;
  // The name and payload are copied into the job, since it may run after the caller has returned.
  run_on_main([impl, name, payload] { deliver_event(*impl, name, payload, std::nullopt); });
}

void deliver_event(App::Impl& impl, const std::string& name, const nlohmann::json& payload,
                   const std::optional<std::string>& target) {
  // With the bridge "__APP_SHELL__", the event "saved" and {"id":7} this gives
  // window.__APP_SHELL__&&window.__APP_SHELL__.__emit("saved",{"id":7}). The test before && skips
  // a page that has no bridge yet. The replace handler turns invalid UTF-8 into U+FFFD, where dump
  // would otherwise throw.
  std::string script =
      text::format("window.{0}&&window.{0}.__emit({1},{2})", impl.bridge_global,
                   nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                   payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  for (auto& state : impl.windows) {
    WebKitWebView* view = state->window.web_view;
    if (!view || !is_app_content(impl, webkit_web_view_get_uri(view))) continue;
    if (target && state->window.label != *target) continue;
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
}

// Compares addresses, so a copy of a Window finds nothing.
WindowState* window_state(App::Impl& impl, const Window& window) {
  for (auto& state : impl.windows)
    if (&state->window == &window) return state.get();
  return nullptr;
}

WindowState* window_state(App::Impl& impl, std::string_view label) {
  for (auto& state : impl.windows)
    if (state->window.label == label) return state.get();
  return nullptr;
}

std::expected<std::filesystem::path, std::string> App::config_dir() const {
  return shell::config_dir(impl_.context.identifier, process_environment());
}

std::optional<std::filesystem::path> App::log_dir() const {
  return shell::log_dir(impl_.context.identifier, process_environment());
}

std::expected<void, std::string> App::set_menu(const MenuBar& menu) { return install_menu(impl_, menu); }

void App::exit(int code) {
  // Stored before the quit is requested, because run reads it as soon as the loop ends.
  impl_.exit_code = code;
  Impl* impl = &impl_;
  run_on_main([impl] { g_application_quit(G_APPLICATION(impl->gtk)); });
}

std::expected<void, std::string> App::relaunch() {
  std::string executable = impl_.executable;
  // An update replaces the file: the link then names the old, deleted one.
  if (constexpr std::string_view deleted = " (deleted)"; executable.ends_with(deleted))
    executable.resize(executable.size() - deleted.size());
  if (executable.empty()) return std::unexpected("unable to relaunch: the executable's path is unknown");
  std::vector<std::string> args = impl_.options.args;
  if (args.empty()) args.push_back(executable);
  // The full path replaces the name the process was started with, as g_spawn_async is not told to
  // search PATH.
  args[0] = executable;
  std::vector<char*> argv;
  // These pointers refer to the strings in `args`, which must stay unchanged until the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Given up before the spawn: otherwise the new process could find this instance still registered
  // and hand over to it instead of starting.
  release_unique_name(impl_);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    std::string message = text::format("unable to relaunch: {}", error->message);
    g_error_free(error);
    return std::unexpected(message);
  }
  // App::exit, not the C function: it ends the main loop, and only once the new process has
  // started.
  exit(0);
  return {};
}

// Callable from any thread. On the thread that is running the main loop GLib calls `fn` at once,
// before this returns; from another thread it is queued and this returns without waiting.
void App::run_on_main(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_main_job, new MainJob{std::move(fn)},
                             free_main_job);
}

void App::manage_any(std::type_index type, std::shared_ptr<void> state) {
  std::lock_guard lock(impl_.states_lock);
  // The first object of a type stays; emplace ignores a later one. Pointers from state_any
  // therefore remain valid after the lock is released.
  impl_.states.emplace(type, std::move(state));
}

void* App::state_any(std::type_index type) {
  std::lock_guard lock(impl_.states_lock);
  auto it = impl_.states.find(type);
  return it == impl_.states.end() ? nullptr : it->second.get();
}

void evaluate_script(Window& window, const std::string& script) {
  if (!window.web_view) return;
  webkit_web_view_evaluate_javascript(window.web_view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool inspector_open(Window& window) {
  if (!window.web_view) return false;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(window.web_view);
  // WebKit gives the inspector a view of its own only while it is loaded, so null means closed.
  return inspector && webkit_web_inspector_get_web_view(inspector) != nullptr;
}

void toggle_inspector(Window& window) {
  if (!window.web_view) return;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(window.web_view);
  if (!inspector) return;
  if (inspector_open(window))
    webkit_web_inspector_close(inspector);
  else
    webkit_web_inspector_show(inspector);
}

}  // namespace shell
