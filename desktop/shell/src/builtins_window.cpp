// Windows: queries of position, size, monitors and state, and the changes the grants may allow.
#include "builtin_args.h"
#include "builtins.h"
#include "text.h"

namespace shell {
namespace {

// The window a call is about: the one labelled `label`, else the caller's own.
std::expected<WindowState*, std::string> target_window(BuiltinCall& call) {
  // Three outcomes: an error for a bad argument, an empty optional when no label was given, or the
  // label to look up.
  auto label = args::optional_text(call, "label");
  if (!label) return std::unexpected(label.error());
  WindowState* state =
      *label ? window_state(impl_of(call), **label) : window_state(impl_of(call), call.window);
  // Rejecting a state without a GTK window here is what lets `on_window` hand its callback a
  // window pointer that is never null. The message names the requested label, or the caller's own
  // when none was given.
  if (!state || !state->window.window)
    return std::unexpected(text::format("no window labelled `{}`", label->value_or(call.window.label)));
  return state;
}

// Runs `answer` on the target window, or rejects the call.
template <class F>
void on_window(BuiltinCall& call, F answer) {
  auto state = target_window(call);
  if (!state) return call.respond(std::unexpected(state.error()));
  // `answer` runs before this function returns, so callers may pass lambdas that capture their
  // locals by reference, as `monitor_from_point` does. Whatever it returns becomes the response,
  // so it must convert to JSON and must not respond itself.
  call.respond(answer(**state, (*state)->window.window));
}

// GTK 3 scale factors are whole numbers, so multiplying by one keeps the coordinates exact
// integers.
int scale_of(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

// Positions and sizes are physical pixels (logical ones times the scale factor), as the page's
// devicePixelRatio counts them.
nlohmann::json physical_position(int x, int y, int scale) {
  // A logical position of (100, 50) at scale 2 is answered as (200, 100).
  return nlohmann::json{{"x", x * scale}, {"y", y * scale}};
}
nlohmann::json physical_size(int width, int height, int scale) {
  return nlohmann::json{{"width", width * scale}, {"height", height * scale}};
}

// A window that is not realized has no GdkWindow yet. It yields an empty state, so the flags
// tested on it read as false instead of failing.
GdkWindowState gdk_state(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

nlohmann::json monitor_json(GdkMonitor* monitor) {
  // No monitor is a normal answer, given to the page as JSON null; callers can pass on what GDK
  // returned without testing it first.
  if (!monitor) return nullptr;
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry{}, work{};
  // GDK gives both rectangles in logical pixels, and they are scaled by the monitor's own factor,
  // not by a window's: a geometry 1920 wide at scale 2 is answered as 3840. The work area is the
  // part left over by panels and docks.
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  // The model name can be null, which must be turned into JSON null explicitly because a string
  // cannot be built from a null pointer.
  const char* model = gdk_monitor_get_model(monitor);
  return nlohmann::json{
      {"name", model ? nlohmann::json(model) : nlohmann::json(nullptr)},
      {"position", physical_position(geometry.x, geometry.y, scale)},
      {"size", physical_size(geometry.width, geometry.height, scale)},
      {"work_area",
       {{"position", physical_position(work.x, work.y, scale)},
        {"size", physical_size(work.width, work.height, scale)}}},
      {"scale_factor", scale},
  };
}

GdkDisplay* display_of(GtkWindow* window) { return gtk_widget_get_display(GTK_WIDGET(window)); }

void window_list(BuiltinCall call) {
  nlohmann::json labels = nlohmann::json::array();
  // Entries without a GTK window are skipped, in line with `target_window`, which would reject
  // their labels.
  for (auto& state : impl_of(call).windows)
    if (state->window.window) labels.push_back(state->window.label);
  call.respond(labels);
}

void inner_position(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) {
    int x = 0, y = 0;
    // The origin is that of the GdkWindow in root coordinates. Before the window is realized there
    // is none, and the position stays (0, 0).
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_get_origin(gdk, &x, &y);
    return physical_position(x, y, scale_of(window));
  });
}

void outer_position(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) {
    GdkRectangle frame{};
    // The frame extents include the title bar and borders the window manager adds, which is what
    // sets this apart from `inner_position`. An unrealized window leaves the rectangle zeroed.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_get_frame_extents(gdk, &frame);
    return physical_position(frame.x, frame.y, scale_of(window));
  });
}

void inner_size(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) {
    int width = 0, height = 0;
    // GTK answers this in logical pixels and without the window manager's frame; `outer_size`
    // measures with it.
    gtk_window_get_size(window, &width, &height);
    return physical_size(width, height, scale_of(window));
  });
}

void outer_size(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) {
    GdkRectangle frame{};
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_get_frame_extents(gdk, &frame);
    return physical_size(frame.width, frame.height, scale_of(window));
  });
}

void available_monitors(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) {
    // The window serves only to reach its display: the list covers all monitors of that display,
    // whichever one the window is on.
    GdkDisplay* display = display_of(window);
    nlohmann::json monitors = nlohmann::json::array();
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
      monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return monitors;
  });
}

void current_monitor(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) -> nlohmann::json {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // GDK needs a realized window to tell which monitor holds it, so one without a GdkWindow
    // answers null.
    return gdk ? monitor_json(gdk_display_get_monitor_at_window(display_of(window), gdk)) : nullptr;
  });
}

void primary_monitor(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) {
    GdkDisplay* display = display_of(window);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // X servers without RandR's primary output (Xvfb) name none: the first monitor stands in.
    if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
    // With no monitor at all `primary` is still null here, and the answer is JSON null.
    return monitor_json(primary);
  });
}

void monitor_from_point(BuiltinCall call) {
  auto x = args::number(call, "x");
  if (!x) return call.respond(std::unexpected(x.error()));
  auto y = args::number(call, "y");
  if (!y) return call.respond(std::unexpected(y.error()));
  // The return type is spelled out because the lambda returns both a JSON value and `nullptr`,
  // from which the compiler could not deduce one type.
  on_window(call, [&](WindowState&, GtkWindow* window) -> nlohmann::json {
    GdkDisplay* display = display_of(window);
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      int scale = gdk_monitor_get_scale_factor(monitor);
      GdkRectangle g{};
      gdk_monitor_get_geometry(monitor, &g);
      // The point comes in physical pixels and the geometry is logical, so the point is divided by
      // the scale of the monitor being tested, the reverse of `monitor_json`. The division is in
      // doubles and keeps fractions.
      double px = *x / scale, py = *y / scale;
      // The right and bottom edges are exclusive, so monitors side by side at the same scale never
      // both claim a point. For a monitor at 0, 1920 wide, at scale 2, x = 3839 becomes 1919.5 and
      // is inside, while 3840 becomes 1920 and is outside. The first match wins.
      if (px >= g.x && px < g.x + g.width && py >= g.y && py < g.y + g.height) return monitor_json(monitor);
    }
    return nullptr;
  });
}

void scale_factor(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) { return nlohmann::json(scale_of(window)); });
}

void cursor_position(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display_of(window)));
    int x = 0, y = 0;
    // The position is in root coordinates and logical pixels. It is scaled by the target window's
    // factor, so the label given can change the answer.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return physical_position(x, y, scale_of(window));
  });
}

void title(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) {
    // A window whose title was never set gives null, answered as an empty string.
    const char* text = gtk_window_get_title(window);
    return nlohmann::json(text ? text : "");
  });
}

void theme(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow*) {
    // `g_object_get` writes a whole gboolean, which is an int, through the pointer; a C++ bool
    // would be too small to receive it.
    gboolean dark = FALSE;
    // The setting belongs to the process, so the answer is the same for each window; the target
    // only has to exist.
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return nlohmann::json(dark ? "dark" : "light");
  });
}

template <bool (*test)(WindowState&, GtkWindow*)>
void flag(BuiltinCall call) {
  // The test is a template argument, not a captured value, so each `flag<...>` is a plain function
  // of its own that fits the table below like the handwritten handlers.
  on_window(call, [](WindowState& state, GtkWindow* window) { return nlohmann::json(test(state, window)); });
}

bool always_on_top(WindowState&, GtkWindow* w) { return gdk_state(w) & GDK_WINDOW_STATE_ABOVE; }
bool closable(WindowState&, GtkWindow* w) { return gtk_window_get_deletable(w); }
bool decorated(WindowState&, GtkWindow* w) { return gtk_window_get_decorated(w); }
bool enabled(WindowState&, GtkWindow* w) { return gtk_widget_get_sensitive(GTK_WIDGET(w)); }
bool focused(WindowState&, GtkWindow* w) { return gtk_window_is_active(w); }
bool fullscreen(WindowState&, GtkWindow* w) { return gdk_state(w) & GDK_WINDOW_STATE_FULLSCREEN; }
// GTK 3 has no separate switch: a resizable normal window can be maximised unless its
// configuration says otherwise.
bool maximizable(WindowState& s, GtkWindow* w) {
  // A window without a configuration has nothing to say otherwise, so being resizable is enough
  // for it.
  return gtk_window_get_resizable(w) && (!s.config || s.config->maximizable);
}
bool maximized(WindowState&, GtkWindow* w) { return gtk_window_is_maximized(w); }
bool minimizable(WindowState&, GtkWindow* w) {
  // Windows hinted as something else, such as dialogs or utility windows, answer false.
  return gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_NORMAL;
}
bool minimized(WindowState&, GtkWindow* w) { return gdk_state(w) & GDK_WINDOW_STATE_ICONIFIED; }
bool resizable(WindowState&, GtkWindow* w) { return gtk_window_get_resizable(w); }
// This is GTK's shown or hidden flag: a minimised window, or one covered by others, still answers
// true.
bool visible(WindowState&, GtkWindow* w) { return gtk_widget_get_visible(GTK_WIDGET(w)); }

void toggle_maximize(BuiltinCall call) {
  on_window(call, [](WindowState&, GtkWindow* window) {
    // Both calls are requests to the window manager, which may act later or not at all. The answer
    // is therefore null and not the new state.
    if (gtk_window_is_maximized(window))
      gtk_window_unmaximize(window);
    else
      gtk_window_maximize(window);
    return nlohmann::json(nullptr);
  });
}

void start_dragging(BuiltinCall call) {
  // No label is read here: the drag moves the caller's own window.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(call.window.window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The drag is begun for button 1 at root coordinates in logical pixels, as GTK expects, so x and
  // y are not scaled. The call brings no input event whose time could be used, hence
  // GDK_CURRENT_TIME.
  gtk_window_begin_move_drag(call.window.window, 1, x, y, GDK_CURRENT_TIME);
  call.respond(nullptr);
}

void set_theme(BuiltinCall call) {
  auto theme = args::optional_text(call, "theme");
  if (!theme) return call.respond(std::unexpected(theme.error()));
  // The outer test is for a value being present: an absent theme is valid and takes the reset
  // branch below.
  if (*theme && **theme != "light" && **theme != "dark")
    return call.respond(std::unexpected(args::invalid(
        call, "theme", text::format("unknown theme `{}`, expected \"light\", \"dark\" or null", **theme))));
  GtkSettings* settings = gtk_settings_get_default();
  // The setting is process-wide and WebKit answers the page's colour-scheme query from it: null
  // drops the application's value, so the desktop's own applies again and is followed as it changes.
  if (*theme)
    g_object_set(settings, "gtk-application-prefer-dark-theme", gboolean(**theme == "dark"), nullptr);
  else
    gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
  call.respond(nullptr);
}

void set_background_color(BuiltinCall call) {
  auto text = args::text(call, "color");
  if (!text) return call.respond(std::unexpected(text.error()));
  auto colour = parse_colour(*text);
  if (!colour) return call.respond(std::unexpected(args::invalid(call, "color", colour.error())));
  // The colour is parsed before any window is touched, so a bad one changes nothing. If the caller
  // has no state the step is skipped and the call still answers null.
  if (WindowState* state = window_state(impl_of(call), call.window)) set_window_background(*state, *colour);
  call.respond(nullptr);
}

void set_size(BuiltinCall call) {
  auto width = args::number(call, "width");
  if (!width) return call.respond(std::unexpected(width.error()));
  auto height = args::number(call, "height");
  if (!height) return call.respond(std::unexpected(height.error()));
  // GTK takes logical pixels here, and the cast drops any fraction: 800.9 becomes 800.
  gtk_window_resize(call.window.window, static_cast<int>(*width), static_cast<int>(*height));
  call.respond(nullptr);
}

void set_title(BuiltinCall call) {
  auto title = args::text(call, "title");
  if (!title) return call.respond(std::unexpected(title.error()));
  // GTK keeps its own copy of the title, so the string may go away when the handler returns.
  gtk_window_set_title(call.window.window, title->c_str());
  call.respond(nullptr);
}

}  // namespace

// The handlers have internal linkage, so a new one can be reached from outside only through an
// entry in this table.
std::vector<Builtin> window_builtins() {
  return {
      {"shell:window_list", "window:get-all-windows", window_list},
      {"shell:window_inner_position", "window:inner-position", inner_position},
      {"shell:window_outer_position", "window:outer-position", outer_position},
      {"shell:window_inner_size", "window:inner-size", inner_size},
      {"shell:window_outer_size", "window:outer-size", outer_size},
      {"shell:window_available_monitors", "window:available-monitors", available_monitors},
      {"shell:window_current_monitor", "window:current-monitor", current_monitor},
      {"shell:window_primary_monitor", "window:primary-monitor", primary_monitor},
      {"shell:window_monitor_from_point", "window:monitor-from-point", monitor_from_point},
      {"shell:window_scale_factor", "window:scale-factor", scale_factor},
      {"shell:window_cursor_position", "window:cursor-position", cursor_position},
      {"shell:window_title", "window:title", title},
      {"shell:window_theme", "window:theme", theme},
      {"shell:window_is_always_on_top", "window:is-always-on-top", flag<always_on_top>},
      {"shell:window_is_closable", "window:is-closable", flag<closable>},
      {"shell:window_is_decorated", "window:is-decorated", flag<decorated>},
      {"shell:window_is_enabled", "window:is-enabled", flag<enabled>},
      {"shell:window_is_focused", "window:is-focused", flag<focused>},
      {"shell:window_is_fullscreen", "window:is-fullscreen", flag<fullscreen>},
      {"shell:window_is_maximizable", "window:is-maximizable", flag<maximizable>},
      {"shell:window_is_maximized", "window:is-maximized", flag<maximized>},
      {"shell:window_is_minimizable", "window:is-minimizable", flag<minimizable>},
      {"shell:window_is_minimized", "window:is-minimized", flag<minimized>},
      {"shell:window_is_resizable", "window:is-resizable", flag<resizable>},
      {"shell:window_is_visible", "window:is-visible", flag<visible>},
      {"shell:window_toggle_maximize", "window:toggle-maximize", toggle_maximize},
      {"shell:window_start_dragging", "window:start-dragging", start_dragging},
      {"shell:window_set_theme", "window:set-theme", set_theme},
      {"shell:window_set_background_color", "window:set-background-color", set_background_color},
      {"shell:window_set_size", "window:set-size", set_size},
      {"shell:window_set_title", "window:set-title", set_title},
  };
}

}  // namespace shell
