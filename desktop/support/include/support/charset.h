#pragma once
// Decoding of response bodies to UTF-8 text: the charset of the Content-Type names the encoding
// (WHATWG Encoding Standard labels), a byte-order mark overrides it, malformed input becomes U+FFFD.
#include "support/encoding_labels.h"

#include <optional>
#include <string>
#include <string_view>

namespace charset {

// The `charset` parameter of a Content-Type value, when the value consists only of visible ASCII,
// space and TAB and parses as a MIME type (WHATWG MIME Sniffing); its first occurrence wins.
std::optional<std::string> charset_parameter(std::string_view content_type);

// The encoding that a Content-Type value names; UTF-8 when there is no value, no charset parameter or
// an unknown label.
encoding_labels::Encoding encoding_for(std::optional<std::string_view> content_type);

// Decodes bytes to UTF-8. A byte-order mark (EF BB BF, FF FE, FE FF) overrides `encoding` and is
// removed. Never fails: malformed sequences become U+FFFD.
std::string decode(std::string_view bytes, encoding_labels::Encoding encoding);

// decode(bytes, encoding_for(content_type)).
std::string decode_body(std::string_view bytes, std::optional<std::string_view> content_type);
// The same, taking the bytes over: a body that is already well-formed UTF-8 (the usual case) becomes
// the text without being copied.
std::string decode_body(std::string&& bytes, std::optional<std::string_view> content_type);

}  // namespace charset
