#pragma once
// JSON text to a value for messages that may carry tens of megabytes in one string (an upload's
// base64): each string is moved out of the parser's buffer instead of copied, so the largest one is
// held once, not twice, while the value is built.
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace json_parse {

// The value of `text`, as `nlohmann::json::parse` reads it; nullopt for text that is not JSON.
std::optional<nlohmann::json> parse(std::string_view text);

// The same, and where the text gave a member more than once (the value keeps the last): one pointer
// per repeated member, in the order of their first repetition, however often each is repeated.
std::optional<nlohmann::json> parse(std::string_view text,
                                    std::vector<nlohmann::json::json_pointer>& repeated);

}  // namespace json_parse
