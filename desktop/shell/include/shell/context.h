#pragma once
// The compiled-in application context: identity, windows, updater settings, window icon, embedded
// assets and permission grants. The build generates the code that makes it (desktop/tools); the
// application hands it to Builder::run.
#include "shell/assets.h"
#include "shell/grants.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool operator==(const Rgba&) const = default;
};

// "#rrggbb" or "#rrggbbaa" (letter case ignored).
std::expected<Rgba, std::string> parse_colour(std::string_view text);

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string short_name;
};

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // a path inside the app's content
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<Rgba> background_color;
  std::optional<std::string> theme;  // "light", "dark"; nothing: follow the system
  bool resizable = true;
  bool maximizable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool maximized = false;
  bool fullscreen = false;
  bool center = false;
  bool drag_drop = false;  // the shell's own file drop handling; off: drops reach the page
  bool devtools = true;    // the web inspector may be opened
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

struct Icon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, unpremultiplied
};

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  UpdaterConfig updater;
  std::optional<Icon> window_icon;
  AssetTable assets;
  std::vector<GrantSet> grants;
};

// Reads the application configuration (app.json, settings already substituted) and the grant sets
// (one JSON document each). Assets and icon are attached by the caller.
std::expected<Context, std::string> read_context(std::string_view app_config,
                                                 std::span<const std::string_view> grant_sets);

}  // namespace shell
