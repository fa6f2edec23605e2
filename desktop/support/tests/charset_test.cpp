/*
 * Checks the way from a Content-Type header to UTF-8 text in three stages: labels map to
 * encodings, the charset parameter is taken out of the media type, and bodies are decoded by what
 * the two yield. Each stage has a table of inputs and exact results, with failures expected as an
 * empty optional or as U+FFFD in the text. A last test pins down that a body handed over by move
 * keeps its buffer.
 */
#include "support/charset.h"
#include "support/encoding_labels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using encoding_labels::Encoding;
using namespace std::string_literals;

// Many labels share one encoding, and an unknown label gives an empty result, not a default.
// Trimming touches only the ends, so `utf 8` with its inner space is not found.
TEST(EncodingLabels, LookupTrimsAsciiWhitespaceAndIgnoresCase) {
  struct Case {
    std::string label;
    std::optional<Encoding> expected;
  };
  const Case cases[] = {
      {"utf-8", Encoding::utf_8},
      {" \tUTF8\r\n", Encoding::utf_8},
      {"unicode-1-1-utf-8", Encoding::utf_8},
      {"Latin1", Encoding::windows_1252},  // ISO-8859-1 labels mean windows-1252
      {"us-ascii", Encoding::windows_1252},
      {"iso-8859-9", Encoding::windows_1254},
      {"tis-620", Encoding::windows_874},
      {"ISO-8859-8-I", Encoding::iso_8859_8_i},
      {"gb2312", Encoding::gbk},
      {"GB18030", Encoding::gb18030},
      {"big5-hkscs", Encoding::big5},
      {"ms932", Encoding::shift_jis},
      {"ks_c_5601-1987", Encoding::euc_kr},
      {"iso-2022-kr", Encoding::replacement},
      {"utf-16", Encoding::utf_16le},
      {"unicodefffe", Encoding::utf_16be},
      {"x-user-defined", Encoding::x_user_defined},
      {"koi8-ru", Encoding::koi8_u},
      {"", std::nullopt},
      {"utf-7", std::nullopt},
      {"utf 8", std::nullopt},
      {"\xC2\xA0utf-8", std::nullopt},  // only ASCII white space is trimmed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encoding_labels::lookup(c.label), c.expected) << '"' << c.label << '"';
  }
}

TEST(EncodingLabels, EveryEncodingHasItsStandardName) {
  EXPECT_EQ(encoding_labels::name(Encoding::shift_jis), "Shift_JIS");
  EXPECT_EQ(encoding_labels::name(Encoding::iso_8859_8_i), "ISO-8859-8-I");
  // Every name is itself a label of its encoding (x-user-defined and replacement included).
  for (int i = 0; i <= static_cast<int>(Encoding::x_user_defined); ++i) {
    // The loop casts every integer from 0 up to `x_user_defined`, so it relies on the enumerators
    // being contiguous and on that one being last. An encoding added after it would go untested.
    auto encoding = static_cast<Encoding>(i);
    EXPECT_EQ(encoding_labels::lookup(encoding_labels::name(encoding)), encoding)
        << encoding_labels::name(encoding);
  }
}

// The parameter's value comes back as written, with its case kept and no check that the label is
// known. Quoted values lose their quotes and backslash escapes, so `"a\"b"` gives `a"b`. A
// `charset` without `=` does not count as the first occurrence, so a later one is used.
TEST(Charset, ParameterOfTheMediaType) {
  struct Case {
    std::string content_type;
    std::optional<std::string> charset;
  };
  const Case cases[] = {
      {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
      {"TEXT/HTML;CHARSET=latin1", "latin1"},
      {"text/html ; charset=latin1  ", "latin1"},
      {"\t text/plain;charset=\"utf-16le\"", "utf-16le"},
      {"text/plain; charset=\"a\\\"b\"; x=1", "a\"b"},
      {"text/plain; charset=\"shift_jis", "shift_jis"},  // an unterminated quote ends with the value
      {"text/plain; format=flowed; charset=koi8-r", "koi8-r"},
      {"text/plain; charset=utf-8; charset=latin1", "utf-8"},  // the first occurrence wins
      {"text/plain; charset; charset=latin1", "latin1"},
      {"text/plain; charset =latin1", std::nullopt},  // "charset " is not a parameter name
      {"text/plain; charset=", std::nullopt},
      {"text/plain", std::nullopt},
      {"charset=latin1", std::nullopt},               // no type/subtype
      {"text /plain; charset=latin1", std::nullopt},  // white space inside the type
      {"text/; charset=latin1", std::nullopt},
      {"text/plain; charset=l\xC3\xA4tin1", std::nullopt},  // not visible ASCII: not parsed at all
      {"text/plain;\x01 charset=latin1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(charset::charset_parameter(c.content_type), c.charset) << '"' << c.content_type << '"';
  }
}

// The expected order of precedence is a byte order mark first, then a known charset label, then
// UTF-8. Malformed input never fails the call but leaves U+FFFD in the text.
TEST(Charset, DecodesBodiesToUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> content_type;
    std::string text;
  };
  // Bodies with a NUL byte need the `s` suffix, since a plain literal would end at the first NUL.
  // In the malformed UTF-8 case, the cut-off F0 9F 98 gives one U+FFFD, while C0 and AF give one
  // each. For x-user-defined, 0x80 and 0xFF become U+F780 and U+F7FF.
  const Case cases[] = {
      {"no Content-Type means UTF-8", "caf\xC3\xA9", std::nullopt, "caf\xC3\xA9"},
      {"no charset means UTF-8", "caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
      {"unknown label means UTF-8", "caf\xE9", "text/plain; charset=x-unknown", "caf\xEF\xBF\xBD"},
      {"latin1 is windows-1252", "caf\xE9 \x80", "text/plain; charset=latin1", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"windows-1252 keeps C1 holes", "\x81\x9D", "text/plain; charset=windows-1252", "\xC2\x81\xC2\x9D"},
      {"UTF-16LE BOM wins over utf-8", "\xFF\xFEh\0i\0"s, "application/json; charset=utf-8", "hi"},
      {"UTF-16BE BOM wins", "\xFE\xFF\0h\0i"s, std::nullopt, "hi"},
      {"UTF-8 BOM wins and is removed", "\xEF\xBB\xBF\xC3\xA9", "text/plain; charset=windows-1252",
       "\xC3\xA9"},
      {"UTF-16LE by label", "h\0i\0"s, "text/plain; charset=utf-16", "hi"},
      {"UTF-16 odd byte", "h\0i"s, "text/plain; charset=utf-16le", "h\xEF\xBF\xBD"},
      {"UTF-16 lone surrogate", "\x00\xD8h\x00"s, "text/plain; charset=utf-16le", "\xEF\xBF\xBDh"},
      {"malformed UTF-8", "a\xF0\x9F\x98z\xC0\xAF", std::nullopt, "a\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"Shift_JIS", "\x82\xA0\x80\xA0", "text/plain; charset=sjis", "\xE3\x81\x82\xC2\x80\xEF\xBF\xBD"},
      {"EUC-KR", "\xB0\xA1", "text/plain; charset=euc-kr", "\xEA\xB0\x80"},
      {"GBK and its euro sign", "\xC4\xE3\x80", "text/plain; charset=gb2312", "\xE4\xBD\xA0\xE2\x82\xAC"},
      {"Big5", "\xA4\x40", "text/plain; charset=big5", "\xE4\xB8\x80"},
      {"EUC-JP", "\xA4\xA2", "text/plain; charset=euc-jp", "\xE3\x81\x82"},
      {"ISO-2022-JP", "\x1B$B$\"\x1B(B!", "text/plain; charset=iso-2022-jp", "\xE3\x81\x82!"},
      {"ISO-8859-8 hole", "\xE0\xFF", "text/plain; charset=iso-8859-8", "\xD7\x90\xEF\xBF\xBD"},
      {"IBM866", "\x80", "text/plain; charset=cp866", "\xD0\x90"},
      {"x-user-defined", "a\x80\xFF", "text/plain; charset=x-user-defined", "a\xEF\x9E\x80\xEF\x9F\xBF"},
      {"replacement", "anything", "text/plain; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"replacement of nothing", "", "text/plain; charset=iso-2022-kr", ""},
      {"label of a Content-Type with a byte >= 0x80 is ignored", "\xE9",
       "text/plain; charset=latin1; x=\xC3\xA9", "\xEF\xBF\xBD"},
      {"BOM still honoured without a usable label", "\xFF\xFEh\0"s, "text/plain; x=\xC3\xA9", "h"},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> content_type;
    // The view points into `c`, which outlives both calls. An absent header must stay an empty
    // optional, as dereferencing it would be undefined.
    if (c.content_type) content_type = *c.content_type;
    EXPECT_EQ(charset::decode_body(c.bytes, content_type), c.text) << c.what;
    // The temporary copy makes the argument an rvalue, so the body is handed over and must decode
    // to the same text as the one passed as `c.bytes`.
    EXPECT_EQ(charset::decode_body(std::string(c.bytes), content_type), c.text) << c.what << ", taken over";
  }
}

// A body can be hundreds of megabytes: well-formed UTF-8, with or without its mark, becomes the text in
// the same buffer.
TEST(Charset, AUtf8BodyTakenOverIsNotCopied) {
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    // A megabyte is far beyond any small-string storage, so the bytes sit on the heap and their
    // address can survive a move. The two-byte character at the end keeps the body from being pure
    // ASCII.
    std::string bytes = mark + std::string(1 << 20, 'a') + "\xC3\xA9";
    // Taken before the move, because `bytes` no longer has a known content afterwards.
    const char* buffer = bytes.data();
    const std::string text = charset::decode_body(std::move(bytes), "application/json; charset=utf-8");
    // Both sides are `const char*`, so this compares addresses, not characters. With a mark,
    // equality also means that the text was shifted to the front of the buffer.
    EXPECT_EQ(text.data(), buffer) << mark.size();
    // The 1048576 letters and the two bytes of the last character remain, 1048578 in all, without
    // the three bytes of the mark.
    EXPECT_EQ(text.size(), (1u << 20) + 2);
    // The size alone would not show which end lost the three bytes.
    EXPECT_TRUE(text.starts_with("aaa"));
  }
}

}  // namespace
