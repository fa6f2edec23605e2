#pragma once
// Pieces shared by the URL parser's files: percent-encode sets, UTF-8 repair, scheme facts and the
// host parser.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// The percent-encode sets, each a superset of the one before it, except that the special-query set
// adds only "'" to the query set and is not contained in the path set or those after it.
enum EncodeSet : std::uint8_t {
  c0_control_set = 1 << 0,
  fragment_set = 1 << 1,
  query_set = 1 << 2,
  special_query_set = 1 << 3,
  path_set = 1 << 4,
  userinfo_set = 1 << 5,
  component_set = 1 << 6,
  form_urlencoded_set = 1 << 7,
};

bool in_encode_set(unsigned char c, EncodeSet set);
// Appends c, or its "%XX" form when it is in the set.
void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set);
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Replaces every ill-formed UTF-8 sequence with U+FFFD, as the UTF-8 decoder does. Returns nothing
// when the input is already well-formed (the common case, so no copy is made).
std::optional<std::string> repair_utf8(std::string_view bytes);

bool is_special_scheme(std::string_view scheme);
// The special scheme's default port; nothing for file: and for non-special schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The host parser: the serialised host (a domain in ASCII, dotted IPv4, "[v6]", an opaque host or
// the empty host), or the cause of the failure.
std::expected<std::string, std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace url::detail
