// window.open and links that target a new window: a related web view (same web process, so blob:
// URLs of the opener load) in a top-level window of its own, shown once the page is ready to show and
// destroyed when the page closes it or the user closes the window. It gets no grants, and no working
// bridge: WebKit gives a related view its opener's user content whatever content manager it is made
// with, so the bridge object is there, but the pages of this window never receive its key
// (bridge.cpp) and lose their opener at their first script, so that a page of the app's origin shown
// here (a blob: document, say) reaches neither.
#include "app_impl.h"
#include "text.h"

#include <algorithm>

namespace shell {
namespace {

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(state->window.window,
                       title && *title ? title : state->impl->context.product_name.c_str());
}

void on_ready_to_show(WebKitWebView* view, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  GtkWindow* window = state->window.window;
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  int width = 900, height = 700;
  if (WindowState* main = window_state(*state->impl, "main"); main && main->window.window)
    gtk_window_get_size(main->window.window, &width, &height);
  if (geometry.width > 0 && geometry.height > 0) {
    width = geometry.width;
    height = geometry.height;
  }
  gtk_window_set_default_size(window, width, height);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
}

void on_close(WebKitWebView*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  gtk_widget_destroy(GTK_WIDGET(state->window.window));
}

// The window is gone: its record goes, with the listeners of its page.
void on_destroy(GtkWidget*, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  App::Impl& impl = *state->impl;
  WebKitWebView* view = state->window.web_view;
  std::erase_if(impl.listeners, [view](const Listener& l) { return l.view == view; });
  std::erase_if(impl.windows, [state](const std::unique_ptr<WindowState>& s) { return s.get() == state; });
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction*, gpointer data) {
  auto& parent = *static_cast<WindowState*>(data);
  App::Impl& impl = *parent.impl;
  auto state = std::make_unique<WindowState>();
  state->impl = &impl;
  state->opened_by_page = true;
  state->window.label = text::format("window-{}", ++impl.opened_windows);
  // A content manager of its own, though WebKit uses the opener's (see above); should it ever use
  // this one, its pages still lose their opener here. Automation control comes with the related view.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  state->content = content;
  WebKitUserScript* disown =
      webkit_user_script_new("window.opener = null;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, disown);
  webkit_user_script_unref(disown);
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                   content, "settings", webkit_web_view_get_settings(opener), nullptr));
  g_object_unref(content);
  state->window.web_view = view;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  state->window.window = window;
  gtk_window_set_title(window, impl.context.product_name.c_str());
  if (GdkPixbuf* icon = gtk_window_get_icon(parent.window.window)) gtk_window_set_icon(window, icon);
  gtk_application_add_window(impl.gtk, window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  WindowState* raw = state.get();
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_ready_to_show), raw);
  g_signal_connect(view, "close", G_CALLBACK(on_close), raw);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), raw);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), raw);
  connect_new_windows(impl, *raw);
  connect_download_policy(impl, *raw);
  impl.windows.push_back(std::move(state));
  return GTK_WIDGET(view);
}

}  // namespace

void connect_new_windows(App::Impl&, WindowState& state) {
  g_signal_connect(state.window.web_view, "create", G_CALLBACK(on_create), &state);
}

}  // namespace shell
