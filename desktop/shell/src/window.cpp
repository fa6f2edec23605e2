/*
 * Creates the app's windows and joins each web view to the bridge, the downloads and the link
 * handling. create_window resolves the window's permissions, builds the GTK window and the WebKit
 * view, connects the signals, starts the load and hands the WindowState to impl.windows. The
 * policy handler holds that state as a raw pointer, so the object must stay at its heap address as
 * long as the view can emit signals. Links that belong outside are cancelled in the view and
 * passed to the opener if the window's permissions allow it.
 */
#include "app_impl.h"

#include "shell/links.h"
#include "shell/opener.h"

#include <cstdio>
#include "text.h"

namespace shell {
namespace {

// GDK wants channels from 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
GdkRGBA to_gdk(Rgba c) { return GdkRGBA{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0}; }

// FALSE leaves the decision to other handlers and WebKit's default, TRUE says it was settled here.
// The type is tested before the cast below, because a response decision is not a navigation
// decision.
bool on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer data) {
  auto& state = *static_cast<WindowState*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  App::Impl* impl = state.impl;
  if (!impl || !impl->intercept_links) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  LinkClick click{
      .link_clicked =
          webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
      .mouse_button = webkit_navigation_action_get_mouse_button(action),
      .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
      .shift = (modifiers & GDK_SHIFT_MASK) != 0,
      .alt = (modifiers & GDK_MOD1_MASK) != 0,
      .meta = (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
      .url = uri ? uri : "",
  };
  if (!opens_externally(click)) return FALSE;
  // Cancelled before the checks that follow, so a link that is refused or fails to open does not
  // load in this window either.
  webkit_policy_decision_ignore(decision);
  // The grants decide what the opener may open; a link outside them is dropped.
  if (!is_app_content(*impl, webkit_web_view_get_uri(state.window.web_view))) return TRUE;
  if (auto allowed = check_url_scope(state.permissions, "opener:open-url", click.url); !allowed) {
    std::fprintf(stderr, "link not opened: %s\n", allowed.error().c_str());
    return TRUE;
  }
  if (auto opened = open_url(std::string(click.url)); !opened)
    std::fprintf(stderr, "link not opened: %s\n", opened.error().c_str());
  return TRUE;
}

// Both paths return FALSE, which lets WebKit go on with its own handling of the failure; the
// handler only adds the log line.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  // A response that became a download ends its load this way; the download reports itself.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    return FALSE;
  std::fprintf(stderr, "failed to load %s: %s\n", uri ? uri : "", error ? error->message : "");
  return FALSE;
}

// A measurement aid for the start-up benchmark: with SHELL_FIRST_PAINT_FILE set, the wall-clock time
// of the page's first contentful paint (milliseconds since the epoch) is written to that file.
constexpr const char* FIRST_PAINT_SCRIPT = R"JS(
  return new Promise((resolve) => {
    const done = (entry) => resolve(performance.timeOrigin + entry.startTime);
    const seen = performance.getEntriesByName("first-contentful-paint")[0];
    if (seen) return done(seen);
    new PerformanceObserver((list, observer) => {
      const entry = list.getEntriesByName("first-contentful-paint")[0];
      if (entry) { observer.disconnect(); done(entry); }
    }).observe({ type: "paint", buffered: true });
  });
)JS";

// A null value means that the script call failed, and then no file is written. The value belongs
// to this function, which has to release it.
void on_first_paint(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (!value) return;
  if (const char* path = g_getenv("SHELL_FIRST_PAINT_FILE")) {
    std::string text = text::format("{}\n", jsc_value_to_double(value));
    g_file_set_contents(path, text.c_str(), -1, nullptr);
  }
  g_object_unref(value);
}

// Waits for the commit, when the new document is in place, so that the script runs in the page
// being measured. It disconnects itself first, so later navigations do not overwrite the figure;
// the null data must match the one given at connection.
void on_load_changed_report_paint(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed_report_paint),
                                       nullptr);
  webkit_web_view_call_async_javascript_function(view, FIRST_PAINT_SCRIPT, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_first_paint, nullptr);
}

}  // namespace

// Colours both layers: the web view's own background, and the GTK window behind it through CSS.
// The provider is made once for each window and reloaded on later calls, so repeated changes do
// not pile up providers.
void set_window_background(WindowState& state, Rgba colour) {
  GdkRGBA rgba = to_gdk(colour);
  if (state.window.web_view) webkit_web_view_set_background_color(state.window.web_view, &rgba);
  if (!state.background) {
    state.background = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(state.window.window)),
                                   GTK_STYLE_PROVIDER(state.background),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  // CSS takes the colours as 0 to 255 but alpha as 0 to 1, so an alpha of 128 becomes about 0.502.
  // The doubled braces print as single ones.
  std::string css = text::format("window {{ background-color: rgba({}, {}, {}, {}); }}", colour.red,
                                 colour.green, colour.blue, colour.alpha / 255.0);
  gtk_css_provider_load_from_data(state.background, css.c_str(), -1, nullptr);
}

// Permissions are resolved before any widget exists, so the error return leaves no half-made
// window. The state keeps pointers to impl and config, which must both outlive the window.
std::expected<void, std::string> create_window(App::Impl& impl, const WindowConfig& config) {
  auto permissions = resolve_permissions(impl.context.grants, config.label, impl.catalogue);
  if (!permissions) return std::unexpected(permissions.error());
  auto state = std::make_unique<WindowState>();
  state->impl = &impl;
  state->config = &config;
  state->permissions = std::move(*permissions);
  // Added on top of the resolved grants, so under automation each window has this permission
  // whatever its configuration says.
  if (impl.options.automation) state->permissions.allowed.insert("automation:served-calls");
  state->window.label = config.label;

  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(impl.gtk));
  state->window.window = window;
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
  GdkGeometry geometry{};
  int hints = 0;
  // The hint covers both dimensions, so a missing one becomes 0, which sets no lower bound.
  if (config.min_width || config.min_height) {
    geometry.min_width = static_cast<int>(config.min_width.value_or(0));
    geometry.min_height = static_cast<int>(config.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  // A missing maximum needs a large value instead, since 0 would forbid any size: max_width 800
  // alone gives 800 by 32767.
  if (config.max_width || config.max_height) {
    geometry.max_width = static_cast<int>(config.max_width.value_or(G_MAXSHORT));
    geometry.max_height = static_cast<int>(config.max_height.value_or(G_MAXSHORT));
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // The pixbuf reads height rows of width * 4 bytes, so the buffer must match exactly: a 16 by 16
  // icon needs 1024 bytes. Any other size leaves the window without this icon.
  if (const auto& icon = impl.context.window_icon;
      icon && icon->width > 0 && icon->rgba.size() == std::size_t(icon->width * icon->height * 4)) {
    // The pixels are not copied: they stay in impl.context, which must keep them unchanged while
    // the pixbuf is in use. The two unrefs below drop only this function's own references.
    GBytes* bytes = g_bytes_new_static(icon->rgba.data(), icon->rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                  icon->height, icon->width * 4);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
    g_bytes_unref(bytes);
  }

  state->content = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config.devtools);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // A page left stays in no cache: one app page at a time.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // A developer's aid: the page's console on standard output.
  if (const char* debug = g_getenv("SHELL_CONSOLE_TO_STDOUT"); debug && *debug == '1')
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  // The context, the content manager and the automation flag can be set only at construction,
  // hence g_object_new with properties instead of setters afterwards.
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", impl.web_context, "user-content-manager", state->content,
      "settings", settings, "is-controlled-by-automation", impl.options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  // Set before set_window_background is called below, which skips the view's colour while web_view
  // is null.
  state->window.web_view = view;
  connect_bridge(impl, *state);
  // The raw pointer stays valid after the move into impl.windows: moving a unique_ptr passes on
  // ownership without moving the object.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  connect_new_windows(impl, *state);
  connect_download_policy(impl, *state);
  if (g_getenv("SHELL_FIRST_PAINT_FILE"))
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed_report_paint), nullptr);
  if (config.background_color) set_window_background(*state, *config.background_color);
  // These GTK settings are shared by the whole process, so the last window created with a theme
  // decides for all of them.
  if (config.theme)
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *config.theme == "dark",
                 nullptr);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The load starts after the handlers are connected, so the first navigation already passes
  // through them.
  webkit_web_view_load_uri(view, app_url(impl, config.url).c_str());
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  // A window configured as hidden still loads its page and is listed in impl.windows; it is just
  // not shown or focused.
  if (config.visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
    if (config.focus) gtk_window_present(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
  }
  impl.windows.push_back(std::move(state));
  return {};
}

}  // namespace shell
