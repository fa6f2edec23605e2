#pragma once
// How the web process paints. WebKit paints the page's tiles with Skia through GL; on a machine with
// no GPU that GL is Mesa's software rasteriser, and painting through it is several times slower than
// Skia's own CPU painting (a first screen's frame took hundreds of milliseconds instead of tens).
#include <filesystem>

#include "shell/paths.h"

namespace shell {

// Whether the web process should paint on the CPU: GL is software (no DRM render node, or Mesa is
// told to rasterise in software), and the environment does not already choose.
bool cpu_painting_wanted(bool render_node, const EnvLookup& env);

// Whether `dri` holds a DRM render node (renderD*), through which Mesa reaches a GPU.
bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

// Works around slow GL painting without a GPU: asks WebKit for CPU painting in the environment the
// web processes inherit. Called before any thread starts (setenv is not thread-safe).
void prefer_cpu_painting_without_gpu();

}  // namespace shell
