// "shell:theme-changed" events: sent to the pages when a GTK setting that decides the page's colour
// scheme changes (the desktop's theme, or the application's dark preference). WebKitGTK hands the
// new value to the page's `prefers-color-scheme` query at once, but fires the query's change event
// only when it happens to evaluate the page's media query lists for another reason (a font or a
// style sheet arriving), so a page that waits for that event misses some changes for good. The event
// tells the page to read the query again.
#include "app_impl.h"

namespace shell {
namespace {

constexpr const char* THEME_SETTINGS[] = {"notify::gtk-theme-name",
                                          "notify::gtk-application-prefer-dark-theme"};

gboolean deliver_theme_changed(gpointer data) {
  auto& impl = *static_cast<App::Impl*>(data);
  impl.theme_event_pending = false;
  deliver_event(impl, "shell:theme-changed", nullptr, std::nullopt);
  return G_SOURCE_REMOVE;
}

void on_theme_setting(GtkSettings*, GParamSpec*, gpointer data) {
  auto& impl = *static_cast<App::Impl*>(data);
  // One event for the settings a theme switch changes together. An idle callback runs after WebKit
  // has passed the new value on to the web process, so the page's next read sees it.
  if (impl.theme_event_pending) return;
  impl.theme_event_pending = true;
  g_idle_add(deliver_theme_changed, &impl);
}

}  // namespace

void forward_theme_changes(App::Impl& impl) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  for (const char* signal : THEME_SETTINGS)
    g_signal_connect_data(settings, signal, G_CALLBACK(on_theme_setting), &impl, nullptr, G_CONNECT_AFTER);
}

}  // namespace shell
