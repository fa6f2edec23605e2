/*
 * Turns the bytes of a message body into UTF-8 text, choosing the encoding from a byte order mark
 * or else from the charset parameter of a content type. The header value goes through a MIME type
 * parser, and the label it yields is looked up in encoding_labels; whatever cannot be resolved on
 * that path ends as UTF-8. Valid UTF-8 is passed through unchanged, x-user-defined and replacement
 * are handled by hand, and the rest goes through an ICU converter whose error callback writes
 * U+FFFD. Malformed input therefore never fails a call, it only shows up as replacement
 * characters.
 */
#include "support/charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>
#include <string>
#include <utility>

namespace charset {
namespace {

using encoding_labels::Encoding;

// Form feed is not in this set, although encoding_labels does trim it from a label.
bool is_http_whitespace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  // An empty type, subtype or parameter name is invalid, which the loop alone would let pass.
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

// Inside quoted strings: TAB, visible ASCII and space, and the bytes 0x80 to 0xFF.
bool is_quoted_string_token(std::string_view text) {
  // An empty text passes, so charset="" counts as a valid parameter with an empty value.
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return false;
  }
  return true;
}

// Only A to Z change, whatever the locale; other bytes are kept as they are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim_http_whitespace(std::string_view text) {
  while (!text.empty() && is_http_whitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_http_whitespace(text.back())) text.remove_suffix(1);
  return text;
}

// "Collect an HTTP quoted string" with the value extracted; `pos` stands on the opening quote.
std::string collect_quoted_string(std::string_view input, std::size_t& pos) {
  std::string value;
  // A backslash makes the next character literal, so "a\"b" yields a"b. On return `pos` is just
  // past the closing quote, or at the end of the input when the quote is never closed; the text
  // read so far is then still the value.
  ++pos;
  while (true) {
    while (pos < input.size() && input[pos] != '"' && input[pos] != '\\') value += input[pos++];
    if (pos >= input.size()) break;
    char quote_or_backslash = input[pos++];
    if (quote_or_backslash == '\\') {
      if (pos >= input.size()) {
        // A backslash as the very last character has nothing to escape and stands for itself.
        value += '\\';
        break;
      }
      value += input[pos++];
    } else {
      break;
    }
  }
  return value;
}

// "Parse a MIME type", keeping only what is asked for: the value of one parameter.
std::optional<std::string> mime_parameter(std::string_view input, std::string_view wanted) {
  // The type and subtype must both be valid tokens before a parameter is looked at:
  // "text;charset=gbk" has no slash and gives nothing, whatever its charset says.
  input = trim_http_whitespace(input);
  std::size_t slash = input.find('/');
  if (slash == std::string_view::npos || !is_token(input.substr(0, slash))) return std::nullopt;
  std::size_t pos = slash + 1;
  // find gives npos when there are no parameters; the minimum turns that into the end of the
  // input, so the loop below does not run.
  std::size_t semicolon = std::min(input.find(';', pos), input.size());
  std::string_view subtype = input.substr(pos, semicolon - pos);
  while (!subtype.empty() && is_http_whitespace(subtype.back())) subtype.remove_suffix(1);
  if (!is_token(subtype)) return std::nullopt;
  pos = semicolon;

  while (pos < input.size()) {
    // Each round starts with `pos` on a ';', and every path that goes round again leaves it on the
    // next one or at the end.
    ++pos;  // the ';'
    while (pos < input.size() && is_http_whitespace(input[pos])) ++pos;
    std::size_t name_start = pos;
    while (pos < input.size() && input[pos] != ';' && input[pos] != '=') ++pos;
    std::string name = ascii_lower(input.substr(name_start, pos - name_start));
    if (pos < input.size()) {
      // A name without '=' is skipped. `pos` stays on the ';' for the next round to consume.
      if (input[pos] == ';') continue;
      ++pos;  // the '='
    }
    if (pos >= input.size()) break;
    std::string value;
    if (input[pos] == '"') {
      // Text between the closing quote and the next ';' is dropped: charset="gbk"x reads as gbk. A
      // ';' inside the quotes belongs to the value.
      value = collect_quoted_string(input, pos);
      while (pos < input.size() && input[pos] != ';') ++pos;
    } else {
      std::size_t value_start = pos;
      while (pos < input.size() && input[pos] != ';') ++pos;
      std::string_view raw = input.substr(value_start, pos - value_start);
      while (!raw.empty() && is_http_whitespace(raw.back())) raw.remove_suffix(1);
      // An unquoted empty value does not count as an occurrence, so "charset=;charset=gbk" still
      // gives gbk, whereas charset="" would settle the matter with an empty value.
      if (raw.empty()) continue;
      value = raw;
    }
    // The first valid occurrence of a name is the one that counts.
    if (is_token(name) && is_quoted_string_token(value)) {
      // The name was lowered above, so `wanted` has to be given in lower case. The value keeps its
      // case.
      if (name == wanted) return value;
    }
  }
  return std::nullopt;
}

// Accepts tab and space besides the visible characters. One byte outside that range rejects the
// whole header value, so bytes from 0x80 up, which the quoted string check would allow, do not get
// past charset_parameter.
bool is_visible_ascii(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

// These names are for opening ICU converters and differ in places from encoding_labels::name. Both
// ISO-8859-8 variants share a converter, since they name the same byte mapping and differ only in
// text direction.
const char* icu_converter_name(Encoding encoding) {
  switch (encoding) {
    case Encoding::ibm866:
      return "ibm-866";
    case Encoding::iso_8859_2:
      return "ISO-8859-2";
    case Encoding::iso_8859_3:
      return "ISO-8859-3";
    case Encoding::iso_8859_4:
      return "ISO-8859-4";
    case Encoding::iso_8859_5:
      return "ISO-8859-5";
    case Encoding::iso_8859_6:
      return "ISO-8859-6";
    case Encoding::iso_8859_7:
      return "ISO-8859-7";
    case Encoding::iso_8859_8:
    case Encoding::iso_8859_8_i:
      return "ISO-8859-8";
    case Encoding::iso_8859_10:
      return "ISO-8859-10";
    case Encoding::iso_8859_13:
      return "ISO-8859-13";
    case Encoding::iso_8859_14:
      return "ISO-8859-14";
    case Encoding::iso_8859_15:
      return "ISO-8859-15";
    case Encoding::iso_8859_16:
      return "ISO-8859-16";
    case Encoding::koi8_r:
      return "KOI8-R";
    case Encoding::koi8_u:
      return "KOI8-U";
    case Encoding::macintosh:
      return "macintosh";
    case Encoding::windows_874:
      return "windows-874";
    case Encoding::windows_1250:
      return "windows-1250";
    case Encoding::windows_1251:
      return "windows-1251";
    case Encoding::windows_1252:
      return "windows-1252";
    case Encoding::windows_1253:
      return "windows-1253";
    case Encoding::windows_1254:
      return "windows-1254";
    case Encoding::windows_1255:
      return "windows-1255";
    case Encoding::windows_1256:
      return "windows-1256";
    case Encoding::windows_1257:
      return "windows-1257";
    case Encoding::windows_1258:
      return "windows-1258";
    case Encoding::x_mac_cyrillic:
      return "x-mac-cyrillic";
    // The standard decodes GBK with the gb18030 decoder.
    case Encoding::gbk:
    case Encoding::gb18030:
      return "gb18030";
    // The standard's Big5 is Big5 with the Hong Kong supplement.
    case Encoding::big5:
      return "Big5-HKSCS";
    case Encoding::euc_jp:
      return "EUC-JP";
    case Encoding::iso_2022_jp:
      return "ISO-2022-JP";
    case Encoding::shift_jis:
      return "windows-31j";
    // The standard's EUC-KR is Microsoft's Unified Hangul Code.
    case Encoding::euc_kr:
      return "windows-949";
    case Encoding::utf_16be:
      return "UTF-16BE";
    case Encoding::utf_16le:
      return "UTF-16LE";
    case Encoding::utf_8:
    case Encoding::replacement:
    case Encoding::x_user_defined:
      break;
  }
  // decode comes here with utf_8 when the bytes are malformed. It handles replacement and
  // x_user_defined itself, so they do not reach a converter.
  return "UTF-8";
}

// ICU's own substitute callback writes U+001A for some single-byte faults of legacy converters; the
// standard always wants U+FFFD. `context` is the code point that a lone byte 0x80 stands for, when
// the standard's decoder gives it one and ICU's does not (see lone_0x80_code_point).
void write_replacement_character(const void* context, UConverterToUnicodeArgs* args, const char* bytes,
                                 int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  // The same single U+FFFD is written for unassigned, illegal and irregular sequences.
  UChar replacement = 0xFFFD;
  if (context && length == 1 && static_cast<unsigned char>(bytes[0]) == 0x80) {
    replacement = *static_cast<const UChar*>(context);
  }
  *error = U_ZERO_ERROR;
  // The error arrives holding the fault that caused the call. It has to be cleared first, because
  // ICU skips the write and stops the conversion while a failure is set.
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

// Works around two gaps of ICU's tables against the standard's decoders: gb18030 (and so GBK) decodes
// a lone 0x80 as the euro sign, Shift_JIS passes 0x80 through as U+0080.
const UChar* lone_0x80_code_point(Encoding encoding) {
  // Static, because ICU keeps only the pointer as the callback's context and reads it during the
  // conversion, after this function has returned.
  static constexpr UChar euro_sign = 0x20AC;
  static constexpr UChar c1_control = 0x0080;
  switch (encoding) {
    case Encoding::gbk:
    case Encoding::gb18030:
      return &euro_sign;
    case Encoding::shift_jis:
      return &c1_control;
    default:
      return nullptr;
  }
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

std::string decode_with_icu(std::string_view bytes, Encoding encoding) {
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(icu_converter_name(encoding), &error));
  if (U_FAILURE(error) || !converter) {
    // Every converter named above ships with ICU's data; without it the bytes can only be replaced.
    return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
  }
  // The callback must be set before the conversion starts. A null context is fine: the callback
  // then treats 0x80 like any other fault.
  ucnv_setToUCallBack(converter.get(), write_replacement_character, lone_0x80_code_point(encoding), nullptr,
                      nullptr, &error);
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(), error);
  std::string out;
  text.toUTF8String(out);  // unpaired surrogates become U+FFFD
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  auto length = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < length) {
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    // Advances `i` past the sequence and sets `c` negative if it is ill-formed, which includes
    // overlong forms, surrogates and a sequence cut off by the end.
    U8_NEXT(data, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string decode_x_user_defined(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    // Bytes 0x80 to 0xFF map to U+F780 to U+F7FF in the private use area; 0x80 becomes the three
    // bytes EF 9E 80. The reserve above is thus only the least size needed.
    UChar32 code_point = 0xF780 + byte - 0x80;
    char buffer[4];
    int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, code_point);
    out.append(buffer, static_cast<std::size_t>(length));
  }
  return out;
}

}  // namespace

std::optional<std::string> charset_parameter(std::string_view content_type) {
  if (!is_visible_ascii(content_type)) return std::nullopt;
  return mime_parameter(content_type, "charset");
}

// No header, no usable charset parameter and an unknown label all lead to UTF-8, so the caller
// cannot tell them apart.
Encoding encoding_for(std::optional<std::string_view> content_type) {
  if (!content_type) return Encoding::utf_8;
  auto label = charset_parameter(*content_type);
  if (!label) return Encoding::utf_8;
  return encoding_labels::lookup(*label).value_or(Encoding::utf_8);
}

std::string decode(std::string_view bytes, Encoding encoding) {
  // A byte order mark overrides the encoding passed in, even replacement or x_user_defined, and is
  // removed from the text. Only one mark is taken off.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = Encoding::utf_8;
    bytes.remove_prefix(3);
  } else if (bytes.starts_with("\xFF\xFE")) {
    encoding = Encoding::utf_16le;
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xFE\xFF")) {
    encoding = Encoding::utf_16be;
    bytes.remove_prefix(2);
  }
  switch (encoding) {
    case Encoding::utf_8:
      // The validity check spares well-formed text, the common case, a round trip through UTF-16.
      if (is_valid_utf8(bytes)) return std::string(bytes);
      return decode_with_icu(bytes, Encoding::utf_8);
    case Encoding::replacement:
      // The whole input, whatever it holds, decodes to one replacement character.
      return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    case Encoding::x_user_defined:
      return decode_x_user_defined(bytes);
    default:
      return decode_with_icu(bytes, encoding);
  }
}

std::string decode_body(std::string_view bytes, std::optional<std::string_view> content_type) {
  return decode(bytes, encoding_for(content_type));
}

// Gives the same text as the overload above but reuses the caller's string when the bytes are
// already valid UTF-8, so a large body is not copied.
std::string decode_body(std::string&& bytes, std::optional<std::string_view> content_type) {
  const std::string_view view(bytes);
  const bool utf_8_mark = view.starts_with("\xEF\xBB\xBF");
  const bool other_mark = view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF");
  // A UTF-8 mark settles the encoding without looking at the content type; a UTF-16 mark or a
  // different declared encoding needs a real conversion.
  if (other_mark || (!utf_8_mark && encoding_for(content_type) != Encoding::utf_8))
    return decode(view, encoding_for(content_type));
  const std::string_view text = utf_8_mark ? view.substr(3) : view;
  // Passes the bytes with their mark still on, as decode strips it itself.
  if (!is_valid_utf8(text)) return decode(view, Encoding::utf_8);
  // Has to come after the last use of `view` and `text`, which point into this string.
  if (utf_8_mark) bytes.erase(0, 3);
  return std::move(bytes);
}

}  // namespace charset
