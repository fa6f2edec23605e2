// The core built-ins: application information, events, and the window behind the page.
#include "app_impl.h"
#include "builtin_args.h"
#include "text.h"

namespace shell {
namespace {

WindowState* state_of(App::Impl& impl, const Window& window) {
  for (auto& state : impl.windows)
    if (&state->window == &window) return state.get();
  return nullptr;
}

App::Impl& impl_of(const BuiltinCall& call) { return call.app.internals(); }

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!g_ascii_isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  return true;
}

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

void event_listen(BuiltinCall call) {
  auto name = event_name(call);
  if (!name) return call.respond(std::unexpected(name.error()));
  call.respond(nullptr);
}

void event_emit(BuiltinCall call) {
  auto name = event_name(call);
  if (!name) return call.respond(std::unexpected(name.error()));
  const nlohmann::json* payload = args::find(call, "payload");
  call.app.emit(*name, payload ? *payload : nlohmann::json(nullptr));
  call.respond(nullptr);
}

void window_inner_size(BuiltinCall call) {
  int width = 0, height = 0;
  gtk_window_get_size(call.window.window, &width, &height);
  call.respond(nlohmann::json{{"width", width}, {"height", height}});
}

void window_toggle_maximize(BuiltinCall call) {
  if (gtk_window_is_maximized(call.window.window))
    gtk_window_unmaximize(call.window.window);
  else
    gtk_window_maximize(call.window.window);
  call.respond(nullptr);
}

void window_start_dragging(BuiltinCall call) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(call.window.window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(call.window.window, 1, x, y, GDK_CURRENT_TIME);
  call.respond(nullptr);
}

void window_set_theme(BuiltinCall call) {
  auto theme = args::optional_text(call, "theme");
  if (!theme) return call.respond(std::unexpected(theme.error()));
  if (*theme && **theme != "light" && **theme != "dark")
    return call.respond(std::unexpected(args::invalid(
        call, "theme", text::format("unknown theme `{}`, expected \"light\", \"dark\" or null", **theme))));
  gboolean dark = *theme ? **theme == "dark" : impl_of(call).prefer_dark_default;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  call.respond(nullptr);
}

void window_set_background_color(BuiltinCall call) {
  auto text = args::text(call, "color");
  if (!text) return call.respond(std::unexpected(text.error()));
  auto colour = parse_colour(*text);
  if (!colour) return call.respond(std::unexpected(args::invalid(call, "color", colour.error())));
  if (WindowState* state = state_of(impl_of(call), call.window)) set_window_background(*state, *colour);
  call.respond(nullptr);
}

void window_set_size(BuiltinCall call) {
  auto width = args::number(call, "width");
  if (!width) return call.respond(std::unexpected(width.error()));
  auto height = args::number(call, "height");
  if (!height) return call.respond(std::unexpected(height.error()));
  gtk_window_resize(call.window.window, static_cast<int>(*width), static_cast<int>(*height));
  call.respond(nullptr);
}

void window_set_title(BuiltinCall call) {
  auto title = args::text(call, "title");
  if (!title) return call.respond(std::unexpected(title.error()));
  gtk_window_set_title(call.window.window, title->c_str());
  call.respond(nullptr);
}

void served_calls(BuiltinCall call) { call.respond(nlohmann::json(impl_of(call).served_calls)); }

}  // namespace

Plugin core_plugin() {
  Plugin plugin;
  plugin.name = "core";
  plugin.builtins = {
      {"shell:app_info", "app:info", app_info},
      {"shell:event_listen", "event:listen", event_listen},
      {"shell:event_emit", "event:emit", event_emit},
      {"shell:window_inner_size", "window:inner-size", window_inner_size},
      {"shell:window_toggle_maximize", "window:toggle-maximize", window_toggle_maximize},
      {"shell:window_start_dragging", "window:start-dragging", window_start_dragging},
      {"shell:window_set_theme", "window:set-theme", window_set_theme},
      {"shell:window_set_background_color", "window:set-background-color", window_set_background_color},
      {"shell:window_set_size", "window:set-size", window_set_size},
      {"shell:window_set_title", "window:set-title", window_set_title},
      // Granted to every window in automation mode only, never by a grant set.
      {"shell:served_calls", "automation:served-calls", served_calls},
  };
  plugin.default_permissions = {"app:info", "event:listen", "event:emit", "window:inner-size",
                                "window:toggle-maximize"};
  return plugin;
}

}  // namespace shell
