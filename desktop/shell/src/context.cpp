/*
 * Turns the application's JSON configuration and its grant sets into one Context, or into a
 * message about the first problem met. `read_context` parses the text and copies members through a
 * Reader, which leaves a field at its default when the member is absent or null. A Reader only
 * records a type error and reads on, so its `error` must be checked after each batch of reads and
 * before the values are used. Windows go through `read_window`, which relies on `parse_colour` for
 * the background.
 */
#include "shell/context.h"

#include <nlohmann/json.hpp>

#include "text.h"

namespace shell {
namespace {

using nlohmann::json;

// Reads optional members of one object, collecting the first type error.
struct Reader {
  // Held by reference, and `member` returns pointers into it, so the parsed document must outlive
  // the Reader and those pointers.
  const json& object;
  std::string where;
  std::optional<std::string> error;

  const json* member(std::string_view key) {
    auto it = object.find(key);
    // An explicit null counts as absent, so a configuration can write null to get the default.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
  }
  void fail(std::string_view key, std::string_view expected) {
    // Later errors are dropped, so the message names the first bad member in reading order, as in:
    // windows[0]: `width` must be a number.
    if (!error) error = text::format("{}: `{}` must be {}", where, key, expected);
  }
  // With `required`, a missing or null member is an error too; an empty string still passes.
  void text(std::string_view key, std::string& out, bool required = false) {
    if (const json* v = member(key)) {
      if (v->is_string())
        out = v->get<std::string>();
      else
        fail(key, "a string");
    } else if (required) {
      fail(key, "a string");
    }
  }
  void optional_text(std::string_view key, std::optional<std::string>& out) {
    if (const json* v = member(key)) {
      if (v->is_string())
        out = v->get<std::string>();
      else
        fail(key, "a string or null");
    }
  }
  void number(std::string_view key, double& out) {
    if (const json* v = member(key)) {
      if (v->is_number())
        out = v->get<double>();
      else
        fail(key, "a number");
    }
  }
  void optional_number(std::string_view key, std::optional<double>& out) {
    if (const json* v = member(key)) {
      if (v->is_number())
        out = v->get<double>();
      else
        fail(key, "a number or null");
    }
  }
  void flag(std::string_view key, bool& out) {
    // Only real JSON booleans are taken: 0, 1 or "true" are type errors.
    if (const json* v = member(key)) {
      if (v->is_boolean())
        out = v->get<bool>();
      else
        fail(key, "true or false");
    }
  }
};

std::expected<WindowConfig, std::string> read_window(const json& value, std::size_t index) {
  if (!value.is_object()) return std::unexpected(text::format("windows[{}] must be an object", index));
  WindowConfig w;
  Reader r{value, text::format("windows[{}]", index), {}};
  r.text("label", w.label);
  r.text("url", w.url);
  r.text("title", w.title);
  r.number("width", w.width);
  r.number("height", w.height);
  r.optional_number("min_width", w.min_width);
  r.optional_number("min_height", w.min_height);
  r.optional_number("max_width", w.max_width);
  r.optional_number("max_height", w.max_height);
  // Read as text first, since it still has to be parsed into an Rgba once the types are known to
  // be right.
  std::optional<std::string> colour;
  r.optional_text("background_color", colour);
  r.optional_text("theme", w.theme);
  r.flag("resizable", w.resizable);
  r.flag("maximizable", w.maximizable);
  r.flag("decorations", w.decorations);
  r.flag("visible", w.visible);
  r.flag("focus", w.focus);
  r.flag("maximized", w.maximized);
  r.flag("fullscreen", w.fullscreen);
  r.flag("center", w.center);
  r.flag("drag_drop", w.drag_drop);
  r.flag("devtools", w.devtools);
  // One check covers all the reads above; it has to come before the colour and theme are examined.
  if (r.error) return std::unexpected(*r.error);
  if (colour) {
    auto rgba = parse_colour(*colour);
    if (!rgba) return std::unexpected(text::format("windows[{}]: background_color: {}", index, rgba.error()));
    w.background_color = *rgba;
  }
  if (w.theme && *w.theme != "light" && *w.theme != "dark")
    return std::unexpected(text::format("windows[{}]: theme must be \"light\", \"dark\" or null", index));
  return w;
}

}  // namespace

std::expected<Rgba, std::string> parse_colour(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Fixing the length at 7 or 9 leaves whole pairs of digits after the `#`, so the loop below
  // cannot index past the end.
  if (!text.starts_with('#') || (text.size() != 7 && text.size() != 9))
    return std::unexpected(text::format("invalid colour `{}`: expected #rrggbb or #rrggbbaa", text));
  // Alpha starts at 255, so the six-digit form is opaque.
  std::uint8_t parts[4] = {0, 0, 0, 255};
  // Runs three times for seven characters and four times for nine. "#ff8000" gives 15 * 16 + 15 =
  // 255, then 8 * 16 + 0 = 128, then 0.
  for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    int hi = hex(text[1 + i * 2]), lo = hex(text[2 + i * 2]);
    if (hi < 0 || lo < 0)
      return std::unexpected(text::format("invalid colour `{}`: expected #rrggbb or #rrggbbaa", text));
    parts[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return Rgba{parts[0], parts[1], parts[2], parts[3]};
}

std::expected<Context, std::string> read_context(std::string_view app_config,
                                                 std::span<const std::string_view> grant_sets) {
  // With exceptions turned off, malformed text comes back as a discarded value, which is tested
  // next.
  json config = json::parse(app_config, nullptr, false);
  if (config.is_discarded() || !config.is_object())
    return std::unexpected("the application configuration is not a JSON object");
  Context c;
  Reader r{config, "application configuration", {}};
  r.text("product_name", c.product_name, true);
  r.text("version", c.version, true);
  r.text("identifier", c.identifier, true);
  if (r.error) return std::unexpected(*r.error);
  if (const json* package = r.member("package")) {
    Reader p{*package, "package", {}};
    p.text("name", c.package.name);
    p.text("version", c.package.version);
    p.text("authors", c.package.authors);
    p.text("description", c.package.description);
    p.text("short_name", c.package.short_name);
    if (p.error) return std::unexpected(*p.error);
  }
  // These run after the package is read, so a missing package and an empty name or version both
  // fall back to the application's own.
  if (c.package.name.empty()) c.package.name = c.product_name;
  if (c.package.version.empty()) c.package.version = c.version;
  if (const json* windows = r.member("windows")) {
    if (!windows->is_array()) return std::unexpected("`windows` must be a list");
    for (std::size_t i = 0; i < windows->size(); ++i) {
      // One bad window fails the whole configuration; none is skipped.
      auto w = read_window((*windows)[i], i);
      if (!w) return std::unexpected(w.error());
      c.windows.push_back(std::move(*w));
    }
  }
  if (const json* updater = r.member("updater")) {
    if (!updater->is_object()) return std::unexpected("`updater` must be an object");
    Reader u{*updater, "updater", {}};
    u.text("pubkey", c.updater.pubkey);
    if (u.error) return std::unexpected(*u.error);
    if (const json* endpoints = u.member("endpoints")) {
      if (!endpoints->is_array()) return std::unexpected("updater: `endpoints` must be a list");
      for (const auto& e : *endpoints) {
        if (!e.is_string()) return std::unexpected("updater: `endpoints` must hold strings");
        c.updater.endpoints.push_back(e.get<std::string>());
      }
    }
  }
  for (std::string_view text : grant_sets) {
    // Grant sets are kept in the order given, and the first bad one ends the reading.
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::unexpected("a grant set is not valid JSON");
    auto set = read_grant_set(value);
    if (!set) return std::unexpected(set.error());
    c.grants.push_back(std::move(*set));
  }
  return c;
}

}  // namespace shell
