#include "support/json_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;

// nlohmann's own parser is the oracle: the same value for JSON, nothing for the rest.
TEST(JsonParse, ReadsWhatTheLibraryReads) {
  const std::string big(1 << 20, 'Q');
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
    EXPECT_TRUE(json::parse(text, nullptr, false).is_discarded()) << text;
  }
}

}  // namespace
