// One running instance per session: a second launch hands over to the first on the session bus
// (GApplication's unique name, the application id), which then shows its window.
#include "app_impl.h"

namespace shell {

GApplicationFlags application_flags(const RunOptions& options) {
  // A WebDriver session drives the very process it started, and test suites start many at once:
  // under automation the app neither takes the name nor hands over to whoever holds it.
  return options.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
}

void present_existing_window(App::Impl& impl) {
  WindowState* state = window_state(impl, "main");
  if ((!state || !state->window.window) && !impl.windows.empty()) state = impl.windows.front().get();
  if (!state || !state->window.window) return;
  gtk_window_present(state->window.window);
  // The launcher's startup notification of the second launch ends here: no window maps for it.
  gdk_notify_startup_complete();
}

void release_unique_name(App::Impl& impl) {
  GApplication* app = G_APPLICATION(impl.gtk);
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (!bus || (g_application_get_flags(app) & G_APPLICATION_NON_UNIQUE)) return;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", g_application_get_application_id(app)), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
}

}  // namespace shell
