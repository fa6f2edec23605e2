/*
 * Holds json_parse to nlohmann's json::parse: a text both accept must give equal values, and what
 * the library refuses must give none. The same texts go through parse, parse with a list of
 * repeated members, and parse_or_message, which differ only in what they tell besides the value. A
 * NUL byte is the one deliberate difference from the library, so those cases spell out the
 * expected message instead of asking it.
 */
#include "support/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;

// Members given twice are listed by their place, once each, wherever they are; the value keeps the
// last, as without the list.
TEST(JsonParse, ListsMembersTheTextRepeats) {
  struct Case {
    std::string text;
    std::vector<std::string> repeated;
  };
  // Places are JSON pointers, so a member `a/b` under `q` is listed as `/q/a~1b` and `~` as `~0`.
  // In the `x` case the outer repeat comes first, then `/x/y`, which only the second `x` repeats.
  const Case cases[] = {
      {R"({"a": 1, "b": 2})", {}},
      {R"({"a": 1, "a": 2, "a": 3})", {"/a"}},
      {R"({"args": {"request": {"method": "GET", "path": "/x", "method": "DELETE"}}})",
       {"/args/request/method"}},
      {R"({"p": [{"n": 1}, {"n": 2, "n": 3}], "q": {"a/b": 0, "a/b": 1, "~": 0, "~": 1}})",
       {"/p/1/n", "/q/a~1b", "/q/~0"}},
      {R"({"x": {"y": 1}, "x": {"y": 2, "y": 3}})", {"/x", "/x/y"}},
      {R"([{"k": 0, "k": 1}, [], {"k": 0}])", {"/0/k"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<json::json_pointer> repeated;
    const auto parsed = json_parse::parse(c.text, repeated);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, json::parse(c.text));
    std::vector<std::string> pointers;
    for (const auto& pointer : repeated) pointers.push_back(pointer.to_string());
    // Comparing vectors also fixes the order of the list, not just its contents.
    EXPECT_EQ(pointers, c.repeated);
  }
  // A text that breaks off after a repeat still gives no value; what the list holds then is left
  // open.
  std::vector<json::json_pointer> repeated;
  EXPECT_FALSE(json_parse::parse(R"({"a": 1, "a": )", repeated).has_value());
}

// nlohmann's own parser is the oracle: the same value for JSON, nothing for the rest.
TEST(JsonParse, ReadsWhatTheLibraryReads) {
  const std::string big(1 << 20, 'Q');
  // The two long integers are the largest unsigned and smallest signed 64-bit values; the 1 MiB
  // string sits deep inside nested objects.
  const std::string texts[] = {
      "null",
      "true",
      "-0",
      "18446744073709551615",
      "-9223372036854775808",
      "1.5e300",
      R"("a\u00e9\ud83d\ude00\n")",
      "[]",
      "{}",
      R"([1, [2, [3, {}]], {"a": [null, {"b": false}]}])",
      R"({"cmd": "desktop_api_request", "args": {"request": {"body": {"file": {"data": ")" + big +
          R"("}}}}})",
      R"({"a": 1, "a": 2, "b": {"a": [1, 2]}, "c": "x"})",
      R"({"": {"": ""}})",
      " \n[ 1 ,2 ]\t",
  };
  for (const auto& text : texts) {
    const auto parsed = json_parse::parse(text);
    ASSERT_TRUE(parsed.has_value()) << text.substr(0, 80);
    EXPECT_EQ(*parsed, json::parse(text)) << text.substr(0, 80);
  }
  for (const std::string text :
       {"", "[1,", R"({"a" 1})", "[1] 2", "nul", R"("\ud800")", "1e999", "{\"a\":}"}) {
    EXPECT_FALSE(json_parse::parse(text).has_value()) << text;
    // The `false` turns exceptions off, so the library reports a fault as a discarded value. That
    // covers `1e999` too, which is well formed but too large for a double.
    EXPECT_TRUE(json::parse(text, nullptr, false).is_discarded()) << text;
  }
}

// A NUL byte ends the text for nlohmann's lexer; here it makes the text no JSON, wherever it stands.
TEST(JsonParse, ANulByteIsNeverJson) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string message;  // of parse_or_message
  };
  // The `s` suffix keeps the NUL and what follows it in the string. Columns count from 1:
  // `{"a":1}` fills seven, so its NUL is at column 8.
  const Case cases[] = {
      {"{\"a\":1}\0"s, "parse error at line 1, column 8: unexpected NUL byte"},
      {"{\"a\":1}\0{\"b\":2, garbage"s, "parse error at line 1, column 8: unexpected NUL byte"},
      {"[1,\n 2]\n\0"s, "parse error at line 3, column 1: unexpected NUL byte"},
      {"\0"s, "parse error at line 1, column 1: unexpected NUL byte"},
      {"123\0"s, "parse error at line 1, column 4: unexpected NUL byte"},
      {"[\"a\0\"]"s, "parse error at line 1, column 4: unexpected NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_FALSE(json_parse::parse(c.text).has_value());
    std::vector<json::json_pointer> repeated;
    EXPECT_FALSE(json_parse::parse(c.text, repeated).has_value());
    const auto told = json_parse::parse_or_message(c.text);
    ASSERT_FALSE(told.has_value());
    EXPECT_EQ(told.error(), c.message);
  }
}

// Other faults in nlohmann's words, without the bracketed identifier; JSON as nlohmann reads it.
TEST(JsonParse, ParseOrMessageTellsTheLibrarysFault) {
  EXPECT_EQ(json_parse::parse_or_message(R"( {"a": [1, {"b": null}]} )").value(),
            json::parse(R"({"a": [1, {"b": null}]})"));
  EXPECT_EQ(json_parse::parse_or_message("[1] 2").error(),
            "parse error at line 1, column 5: syntax error while parsing value - unexpected number literal; "
            "expected end of input");
}

}  // namespace
