#pragma once
// JSON text to a value for messages that may carry tens of megabytes in one string (an upload's
// base64): each string is moved out of the parser's buffer instead of copied, so the largest one is
// held once, not twice, while the value is built.
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace json_parse {

// The value of `text`, as `nlohmann::json::parse` reads it; nullopt for text that is not JSON.
std::optional<nlohmann::json> parse(std::string_view text);

}  // namespace json_parse
