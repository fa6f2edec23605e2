// --automation: WebKitWebDriver may drive the application; its sessions get the main web view.
#include "app_impl.h"

#include <cstdio>

namespace shell {
namespace {

// Prefers the view of the window labelled "main"; otherwise the first window's view, or null while
// there are no windows.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto& impl = *static_cast<App::Impl*>(data);
  for (auto& state : impl.windows)
    if (state->window.label == "main" && state->window.web_view) return state->window.web_view;
  return impl.windows.empty() ? nullptr : impl.windows.front()->window.web_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& impl = *static_cast<App::Impl*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, impl.context.product_name.c_str());
  // Parts that sscanf cannot read stay 0: "2.1" is reported as 2.1.0.
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(impl.context.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  // The session holds its own reference, so the one made here is given up.
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), &impl);
}

}  // namespace

// The web context must already exist. `impl` goes to the handlers as a bare pointer, so it has to
// outlive the context and its sessions.
void enable_automation(App::Impl& impl) {
  webkit_web_context_set_automation_allowed(impl.web_context, TRUE);
  g_signal_connect(impl.web_context, "automation-started", G_CALLBACK(on_automation_started), &impl);
}

}  // namespace shell
