#pragma once
// JSON text to a value for messages that may carry tens of megabytes in one string (an upload's
// base64): each string is moved out of the parser's buffer instead of copied, so the largest one is
// held once, not twice, while the value is built.
//
// nlohmann's parser takes a NUL byte outside a string for the end of the text, so that `{"a":1}`, a
// NUL and any garbage after it would read as `{"a":1}`. Every parse here refuses a text holding a NUL.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_parse {

// The value of `text`, as `nlohmann::json::parse` reads it; nullopt for text that is not JSON.
std::optional<nlohmann::json> parse(std::string_view text);

// The same, or why the text is not JSON in nlohmann's words without their bracketed identifier:
// "parse error at line 1, column 13: syntax error while parsing value - …".
std::expected<nlohmann::json, std::string> parse_or_message(std::string_view text);

// The offset of the first NUL byte of `text`, which no JSON text holds.
std::optional<std::size_t> nul_byte(std::string_view text);

// "unexpected NUL byte": the fault of a text holding one.
inline constexpr std::string_view NUL_BYTE_MESSAGE = "unexpected NUL byte";

// The same, and where the text gave a member more than once (the value keeps the last): one pointer
// per repeated member, in the order of their first repetition, however often each is repeated.
std::optional<nlohmann::json> parse(std::string_view text,
                                    std::vector<nlohmann::json::json_pointer>& repeated);

}  // namespace json_parse
