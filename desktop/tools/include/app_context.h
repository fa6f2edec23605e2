#pragma once
// The compiled-in application context, generated at build time from desktop/host/app.json, its grant
// sets in desktop/host/capabilities/, the window icon and the web bundle (desktop/tools).
#include "shell/context.h"

#include <expected>
#include <string>

namespace app_context {

// Reads the embedded configuration and attaches the asset table and the window icon.
std::expected<shell::Context, std::string> make();

}  // namespace app_context
