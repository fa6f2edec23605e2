// Web views: the list, a web view's place in its window, and the developer tools.
#include "builtin_args.h"
#include "builtins.h"
#include "text.h"

namespace shell {
namespace {

// Finds the state whose web view a call is about: the one labelled `label` if given, else the
// caller's own window.
std::expected<WindowState*, std::string> target_view(BuiltinCall& call) {
  auto label = args::optional_text(call, "label");
  if (!label) return std::unexpected(label.error());
  // The outer `expected` carries an argument error, already returned above; the inner optional
  // tells whether a label was given at all.
  WindowState* state =
      *label ? window_state(impl_of(call), **label) : window_state(impl_of(call), call.window);
  // A window can be known without having a web view, so both cases are rejected here and callers
  // may use `web_view` unchecked.
  if (!state || !state->window.web_view)
    return std::unexpected(text::format("no web view labelled `{}`", label->value_or(call.window.label)));
  return state;
}

void list(BuiltinCall call) {
  // Made an array from the start, so that no web views answers `[]`; a default JSON value would
  // answer null.
  nlohmann::json views = nlohmann::json::array();
  for (auto& state : impl_of(call).windows) {
    if (!state->window.web_view) continue;
    // WebKit has no URI before the first load, and a null pointer cannot become a JSON string,
    // hence the explicit null.
    const char* uri = webkit_web_view_get_uri(state->window.web_view);
    views.push_back({{"label", state->window.label},
                     {"window_label", state->window.label},
                     {"url", uri ? nlohmann::json(uri) : nlohmann::json(nullptr)}});
  }
  call.respond(views);
}

// The web view's top-left corner inside its window's client area, and its size, in physical pixels.
void position(BuiltinCall call) {
  auto state = target_view(call);
  if (!state) return call.respond(std::unexpected(state.error()));
  GtkWidget* view = GTK_WIDGET((*state)->window.web_view);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(view, GTK_WIDGET((*state)->window.window), 0, 0, &x, &y);
  // GTK 3 measures in logical pixels: an offset of (0, 40) at scale 2 is answered as (0, 80).
  int scale = gtk_widget_get_scale_factor(view);
  call.respond(nlohmann::json{{"x", x * scale}, {"y", y * scale}});
}

void size(BuiltinCall call) {
  auto state = target_view(call);
  if (!state) return call.respond(std::unexpected(state.error()));
  GtkWidget* view = GTK_WIDGET((*state)->window.web_view);
  int scale = gtk_widget_get_scale_factor(view);
  call.respond(nlohmann::json{{"width", gtk_widget_get_allocated_width(view) * scale},
                              {"height", gtk_widget_get_allocated_height(view) * scale}});
}

// Answers whether the developer tools are open afterwards.
void toggle_devtools(BuiltinCall call) {
  auto state = target_view(call);
  if (!state) return call.respond(std::unexpected(state.error()));
  WebKitSettings* settings = webkit_web_view_get_settings((*state)->window.web_view);
  if (!webkit_settings_get_enable_developer_extras(settings))
    return call.respond(std::unexpected("the developer tools are disabled for this web view"));
  // The toggle comes before the query, since the answer is the state after it.
  toggle_inspector((*state)->window);
  call.respond(inspector_open((*state)->window));
}

}  // namespace

std::vector<Builtin> webview_builtins() {
  return {
      {"shell:webview_list", "webview:get-all-webviews", list},
      {"shell:webview_position", "webview:webview-position", position},
      {"shell:webview_size", "webview:webview-size", size},
      {"shell:webview_toggle_devtools", "webview:internal-toggle-devtools", toggle_devtools},
  };
}

}  // namespace shell
