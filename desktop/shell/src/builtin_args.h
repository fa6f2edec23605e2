/*
 * Reads single arguments out of a BuiltinCall and checks their JSON type, giving either the value
 * or a finished error text. The readers look the key up with find, build their messages with
 * invalid, missing and kind_of, and leave it to the handler to pass the error to respond. Required
 * readers refuse an absent key, while the optional ones treat absent and null alike as an empty
 * optional.
 */
#pragma once
// Reading the arguments of built-in commands, with the same message forms as the host's commands.
#include "shell/app.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "text.h"

namespace shell::args {

inline std::string invalid(const BuiltinCall& call, std::string_view key, std::string_view cause) {
  return text::format("invalid args `{}` for command `{}`: {}", key, call.name, cause);
}

// Wraps its cause in invalid, so the key and the command both appear twice: "invalid args `rid`
// for command `c`: command c missing required key rid".
inline std::string missing(const BuiltinCall& call, std::string_view key) {
  return invalid(call, key, text::format("command {} missing required key {}", call.name, key));
}

// Describes the offending value for "invalid type" messages. Scalars are quoted with their value,
// such as "integer `0`", but arrays and objects give only their kind, so a large argument does not
// end up in the error text.
inline std::string kind_of(const nlohmann::json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return text::format("boolean `{}`", v.get<bool>());
  if (v.is_number_integer()) return text::format("integer `{}`", v.dump());
  if (v.is_number_float()) return text::format("floating point `{}`", v.dump());
  if (v.is_string()) return text::format("string {}", v.dump());
  if (v.is_array()) return "sequence";
  return "map";
}

// The pointer leads into call.args, so it must not outlive the call. Arguments that are not an
// object count as having no keys. A key present with null gives a non-null pointer to a null
// value, which is why the optional readers test for both.
inline const nlohmann::json* find(const BuiltinCall& call, std::string_view key) {
  if (!call.args.is_object()) return nullptr;
  auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

// Sharing a name with the text namespace is harmless: lookup before :: ignores functions, so
// text::format still resolves here. An explicit null is a type error, not a missing key.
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

// Integers are accepted too and converted to double, so whole numbers above 2^53 may be rounded.
// Range and wholeness are left to the caller.
inline std::expected<double, std::string> number(const BuiltinCall& call, std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v) return std::unexpected(missing(call, key));
  if (!v->is_number())
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a number", kind_of(*v))));
  return v->get<double>();
}

// An empty optional means absent or null; a value of 0 is still a value, so callers must test the
// optional and not the number.
inline std::expected<std::optional<double>, std::string> optional_number(const BuiltinCall& call,
                                                                         std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v || v->is_null()) return std::optional<double>{};
  if (!v->is_number())
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a number or null", kind_of(*v))));
  return std::optional<double>(v->get<double>());
}

// Only JSON true and false pass; 0, 1 and "true" are refused.
inline std::expected<bool, std::string> flag(const BuiltinCall& call, std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v) return std::unexpected(missing(call, key));
  if (!v->is_boolean())
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a boolean", kind_of(*v))));
  return v->get<bool>();
}

// Lets callers supply their own default, as menu_new does with value_or for "enabled" and
// "checked".
inline std::expected<std::optional<bool>, std::string> optional_flag(const BuiltinCall& call,
                                                                     std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean())
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a boolean or null", kind_of(*v))));
  return std::optional<bool>(v->get<bool>());
}

// A handle the shell gave out: a whole number from 1 up.
inline std::expected<std::optional<std::uint32_t>, std::string> optional_handle(const BuiltinCall& call,
                                                                                std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v || v->is_null()) return std::optional<std::uint32_t>{};
  // The unsigned test comes first so that the 64-bit reads are exact. 4294967295 passes; 0, -1,
  // 1.0 and 4294967296 are refused, so the narrowing below loses nothing.
  if (!v->is_number_unsigned() || v->get<std::uint64_t>() == 0 || v->get<std::uint64_t>() > UINT32_MAX)
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a resource handle", kind_of(*v))));
  return std::optional<std::uint32_t>(v->get<std::uint32_t>());
}

// Reuses the range check of optional_handle and turns its empty result into an error, so here an
// explicit null is reported as a missing key.
inline std::expected<std::uint32_t, std::string> handle(const BuiltinCall& call, std::string_view key) {
  auto value = optional_handle(call, key);
  if (!value) return std::unexpected(value.error());
  // The first * reaches the optional inside the expected, the second the number inside that
  // optional.
  if (!*value) return std::unexpected(missing(call, key));
  return **value;
}

// All or nothing: the first element that is not a string refuses the whole list. An empty array is
// valid and gives an empty vector.
inline std::expected<std::vector<std::string>, std::string> texts(const BuiltinCall& call,
                                                                  std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v) return std::unexpected(missing(call, key));
  if (!v->is_array())
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a sequence of strings", kind_of(*v))));
  std::vector<std::string> out;
  for (const auto& item : *v) {
    if (!item.is_string())
      return std::unexpected(
          invalid(call, key, text::format("invalid type: {}, expected a string", kind_of(item))));
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Elements follow the same rule as optional_handle, except that null is refused. Only the form is
// checked; whether a handle exists, and what it stands for, is for the caller to find out. Order
// and duplicates are kept.
inline std::expected<std::vector<std::uint32_t>, std::string> handles(const BuiltinCall& call,
                                                                      std::string_view key) {
  const nlohmann::json* v = find(call, key);
  if (!v) return std::unexpected(missing(call, key));
  if (!v->is_array())
    return std::unexpected(
        invalid(call, key, text::format("invalid type: {}, expected a sequence of handles", kind_of(*v))));
  std::vector<std::uint32_t> out;
  for (const auto& item : *v) {
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() == 0 ||
        item.get<std::uint64_t>() > UINT32_MAX)
      return std::unexpected(
          invalid(call, key, text::format("invalid type: {}, expected a resource handle", kind_of(item))));
    out.push_back(item.get<std::uint32_t>());
  }
  return out;
}

// The refusal of an operation that this platform has no counterpart for.
inline std::string unsupported(const BuiltinCall& call, std::string_view why) {
  return text::format("{} is not supported on Linux: {}", call.name, why);
}

}  // namespace shell::args
