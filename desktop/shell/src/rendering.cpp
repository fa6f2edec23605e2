// How the web views draw: with GL compositing, unless GL is Mesa's software rasterizer (a machine
// or virtual machine without a GPU, an X server without one), where compositing only adds work:
// each frame is drawn by the CPU twice over, the app's own main loop drawing it to the window, and
// the scheme's answers wait behind that drawing.
#include "app_impl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <string_view>

namespace shell {
namespace {

// The display's EGL driver is "swrast" for llvmpipe and softpipe. Without the Mesa extension that
// names it (another vendor's driver), GL counts as the GPU's. The display stays initialised: WebKit
// may share it, and terminating it would take it from WebKit too.
bool gl_is_software(GdkDisplay* display) {
  auto platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  auto driver_name =
      reinterpret_cast<PFNEGLGETDISPLAYDRIVERNAMEPROC>(eglGetProcAddress("eglGetDisplayDriverName"));
  if (!platform_display || !driver_name || !display) return false;
  EGLDisplay egl = EGL_NO_DISPLAY;
  if (GDK_IS_X11_DISPLAY(display))
    egl = platform_display(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display), nullptr);
#ifdef GDK_WINDOWING_WAYLAND
  else if (GDK_IS_WAYLAND_DISPLAY(display))
    egl = platform_display(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display), nullptr);
#endif
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) return false;
  const char* name = driver_name(egl);
  return name && std::string_view(name) == "swrast";
}

}  // namespace

void set_rendering_policy(WebKitSettings* settings) {
  static const bool software = gl_is_software(gdk_display_get_default());
  if (software)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace shell
