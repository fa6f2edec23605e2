#pragma once
// Reading the arguments of built-in commands, with the same message forms as the host's commands.
#include "shell/app.h"

#include <optional>
#include <string>
#include "text.h"

namespace shell::args {

inline std::string invalid(const BuiltinCall& call, std::string_view key, std::string_view cause) {
  return text::format("invalid args `{}` for command `{}`: {}", key, call.name, cause);
}

inline std::string missing(const BuiltinCall& call, std::string_view key) {
  return invalid(call, key, text::format("command {} missing required key {}", call.name, key));
}

inline std::string kind_of(const nlohmann::json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return text::format("boolean `{}`", v.get<bool>());
  if (v.is_number_integer()) return text::format("integer `{}`", v.dump());
  if (v.is_number_float()) return text::format("floating point `{}`", v.dump());
  if (v.is_string()) return text::format("string {}", v.dump());
  if (v.is_array()) return "sequence";
  return "map";
}

inline const nlohmann::json* find(const BuiltinCall& call, std::string_view key) {
  if (!call.args.is_object()) return nullptr;
  auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

inline std::expected<std::string, std::string> text(const BuiltinCall& call, std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v) return std::unexpected(missing(call, key));
  if (!v->is_string())
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a string", kind_of(*v))));
  return v->get<std::string>();
}

// A string or null; an absent key counts as null.
inline std::expected<std::optional<std::string>, std::string> optional_text(const BuiltinCall& call,
                                                                            std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v || v->is_null()) return std::optional<std::string>{};
  if (!v->is_string())
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a string or null", kind_of(*v))));
  return std::optional<std::string>(v->get<std::string>());
}

inline std::expected<double, std::string> number(const BuiltinCall& call, std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v) return std::unexpected(missing(call, key));
  if (!v->is_number())
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a number", kind_of(*v))));
  return v->get<double>();
}

}  // namespace shell::args
