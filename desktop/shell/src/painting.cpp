/*
 * Sets WebKit's CPU rendering variable for this process when there is no render node or
 * LIBGL_ALWAYS_SOFTWARE holds a true value; if the variable is already set, to whatever value, it
 * is left alone.
 */
#include "shell/painting.h"

#include <glib.h>

#include <system_error>

namespace shell {
namespace {

constexpr const char* CPU_RENDERING = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Mesa's boolean environment values.
bool mesa_true(const std::string& value) {
  return value == "1" || value == "true" || value == "t" || value == "yes" || value == "y";
}

}  // namespace

bool cpu_painting_wanted(bool render_node, const EnvLookup& env) {
  if (env(CPU_RENDERING)) return false;
  auto software = env("LIBGL_ALWAYS_SOFTWARE");
  return !render_node || (software && mesa_true(*software));
}

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code error;
  // A missing or unreadable directory sets `error` and gives an empty range, so the answer is
  // false.
  for (const auto& entry : std::filesystem::directory_iterator(dri, error))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
}

void prefer_cpu_painting_without_gpu() {
  if (cpu_painting_wanted(has_render_node(), process_environment())) g_setenv(CPU_RENDERING, "1", FALSE);
}

}  // namespace shell
