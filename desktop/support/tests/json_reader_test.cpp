/*
 * Fixes how json_reader turns JSON into C++ types and the exact wording of its errors. Two sample
 * records supply read_json overloads, which the reader finds through their Tag argument, also when
 * a record is an element of a vector. Values enter either parsed, through from_json, or as text,
 * through from_text, whose errors add a line and column. The later tests cover what both ways must
 * agree on: repeated members, and the nesting limit.
 */
#include "support/json_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sample {

// `name` must be present. A missing or null `copies` is nullopt, while `tags` and `options` stay
// empty when missing but refuse null.
struct Printer {
  std::string name;
  std::optional<std::int64_t> copies;
  std::vector<std::string> tags;
  std::map<std::string, std::vector<std::string>> options;
};

// The calls on the record hand back nothing that is used here: finish decides between `out` and an
// error. The string given to the record is what a wrong kind is reported against, as in "expected
// struct Printer".
json_reader::Result<Printer> read_json(json_reader::Value value, json_reader::Tag<Printer>) {
  json_reader::Record record(value, "struct Printer");
  Printer out;
  record.required("name", out.name);
  record.optional("copies", out.copies);
  record.optional("tags", out.tags);
  record.optional("options", out.options);
  return record.finish(std::move(out));
}

struct Shelf {
  std::vector<Printer> printers;
};

// Each element of `printers` goes through Printer's read_json, and its error comes out unchanged,
// with no mention of the shelf or the index.
json_reader::Result<Shelf> read_json(json_reader::Value value, json_reader::Tag<Shelf>) {
  json_reader::Record record(value, "struct Shelf");
  Shelf out;
  record.required("printers", out.printers);
  return record.finish(std::move(out));
}

}  // namespace sample

namespace {

using nlohmann::json;

// A success becomes "(no error)", so a value accepted by mistake shows up as a plain text mismatch
// and error() is never called on a good result.
template <class T>
std::string error_of(const json& value) {
  auto result = json_reader::from_json<T>(value);
  return result ? "(no error)" : result.error();
}

template <class T>
std::string text_error_of(std::string_view text) {
  auto result = json_reader::from_text<T>(text);
  return result ? "(no error)" : result.error();
}

TEST(JsonReader, WrongKindsAreDescribedByWhatWasFound) {
  struct Case {
    const char* value;
    const char* message;
  };
  // Floats keep a decimal point even when whole: `2.0` stays `2.0` and `1e3` is told as `1000.0`,
  // so they can't be mistaken for integers in a message.
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected a string"},
      {"-12", "invalid type: integer `-12`, expected a string"},
      {"null", "invalid type: null, expected a string"},
      {"true", "invalid type: boolean `true`, expected a string"},
      {"false", "invalid type: boolean `false`, expected a string"},
      {"1.5", "invalid type: floating point `1.5`, expected a string"},
      {"2.0", "invalid type: floating point `2.0`, expected a string"},
      {"1e3", "invalid type: floating point `1000.0`, expected a string"},
      {"0.1", "invalid type: floating point `0.1`, expected a string"},
      {"[]", "invalid type: sequence, expected a string"},
      {"{}", "invalid type: map, expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<std::string>(json::parse(c.value)), c.message) << c.value;
  }
  // The argument converts to a JSON string here and is not parsed, unlike in the table above.
  // Quotes and newlines inside it come out escaped in the message.
  EXPECT_EQ(error_of<bool>("x"), "invalid type: string \"x\", expected a boolean");
  EXPECT_EQ(error_of<bool>("say \"hi\"\n"), "invalid type: string \"say \\\"hi\\\"\\n\", expected a boolean");
  EXPECT_EQ(error_of<std::vector<std::string>>(nullptr), "invalid type: null, expected a sequence");
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((error_of<std::map<std::string, std::string>>(json::array())),
            "invalid type: sequence, expected a map");
  EXPECT_EQ(error_of<sample::Printer>(json::array()), "invalid type: sequence, expected struct Printer");
  EXPECT_EQ(error_of<double>("1"), "invalid type: string \"1\", expected f64");
}

TEST(JsonReader, IntegersAreRangeCheckedAndNeverTakenFromFloats) {
  // An integer out of range is an "invalid value", since its kind is right; this one is one above
  // the largest int64. A float is an "invalid type" even when whole, as `1.0` and `1e2` below.
  EXPECT_EQ(error_of<std::int64_t>(json::parse("9223372036854775808")),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(error_of<std::int64_t>(json::parse("1.0")), "invalid type: floating point `1.0`, expected i64");
  EXPECT_EQ(error_of<std::int64_t>(json::parse("1e2")), "invalid type: floating point `100.0`, expected i64");
  EXPECT_EQ(error_of<std::uint16_t>(json::parse("70000")), "invalid value: integer `70000`, expected u16");
  EXPECT_EQ(error_of<std::uint16_t>(json::parse("-1")), "invalid value: integer `-1`, expected u16");
  EXPECT_EQ(error_of<std::int8_t>(json::parse("-129")), "invalid value: integer `-129`, expected i8");
  // The ends of both 64-bit ranges are still accepted. The ban on mixing kinds goes one way only:
  // an integer may be read into a double.
  EXPECT_EQ(json_reader::from_json<std::int64_t>(json::parse("-9223372036854775808")).value(), INT64_MIN);
  EXPECT_EQ(json_reader::from_json<std::uint64_t>(json::parse("18446744073709551615")).value(), UINT64_MAX);
  EXPECT_EQ(json_reader::from_json<double>(json::parse("3")).value(), 3.0);
}

TEST(JsonReader, RecordsReadKnownMembersAndIgnoreTheRest) {
  // The null leaves `copies` empty, and the unknown member is skipped whatever is nested in it.
  auto printer = json_reader::from_json<sample::Printer>(
      json::parse(R"({"name": "P", "copies": null, "unknown": [1, {"x": 2}], "tags": ["a"]})"));
  ASSERT_TRUE(printer) << printer.error();
  EXPECT_EQ(printer->name, "P");
  EXPECT_EQ(printer->copies, std::nullopt);
  EXPECT_EQ(printer->tags, std::vector<std::string>{"a"});
  EXPECT_TRUE(printer->options.empty());

  auto with_copies = json_reader::from_json<sample::Printer>(json::parse(R"({"name": "P", "copies": 3})"));
  ASSERT_TRUE(with_copies);
  EXPECT_EQ(with_copies->copies, 3);
}

TEST(JsonReader, RecordErrors) {
  struct Case {
    const char* value;
    const char* message;
  };
  // Null passes only for std::optional fields, so `tags` refuses it although the member may be
  // left out. An error inside a list or map is told about the inner value: `5` for `["a", 5]`.
  const Case cases[] = {
      {R"({})", "missing field `name`"},
      {R"({"name": null})", "invalid type: null, expected a string"},
      {R"({"name": "P", "tags": null})", "invalid type: null, expected a sequence"},
      {R"({"name": "P", "tags": ["a", 5]})", "invalid type: integer `5`, expected a string"},
      {R"({"name": "P", "options": {"a": "b"}})", "invalid type: string \"b\", expected a sequence"},
      {R"({"name": "P", "copies": 1.5})", "invalid type: floating point `1.5`, expected i64"},
      // A reader visiting the text in order meets the wrong kind before it notices the missing member.
      {R"({"tags": 5})", "invalid type: integer `5`, expected a sequence"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of<sample::Printer>(json::parse(c.value)), c.message) << c.value;
  }
  // The first printer is good; the error comes from the empty second one.
  EXPECT_EQ(error_of<sample::Shelf>(json::parse(R"({"printers": [{"name": "a"}, {}]})")),
            "missing field `name`");
}

TEST(JsonReader, TextErrorsCarryTheirPosition) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"name": 5})", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {"{\"name\": 5\n}", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {"{\n  \"name\": \"P\",\n  \"tags\": null\n}",
       "invalid type: null, expected a sequence at line 3 column 14"},
      {"{\"name\": \"P\", \"tags\": [\n\n]}", "(no error)"},
      {"{\"name\": \"P\", \"options\": []}", "invalid type: sequence, expected a map at line 1 column 27"},
      {"{\n  \"tags\": []\n}", "missing field `name` at line 3 column 1"},
      {"{\"name\": \"a\",\n \"name\": \"b\"}", "duplicate field `name` at line 2 column 7"},
      {"[1, 2]", "invalid type: sequence, expected struct Printer at line 1 column 6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error_of<sample::Printer>(c.text), c.message) << c.text;
  }
}

TEST(JsonReader, SyntaxErrorsCarryThePositionOfTheOffendingByte) {
  struct Case {
    const char* text;
    const char* suffix;
  };
  const Case cases[] = {
      {"", " at line 1 column 0"},
      {"   \n", " at line 2 column 0"},
      {"{\"name\": \"P\"} x", " at line 1 column 15"},
      {"{\"name\": \"P\",\n}", " at line 2 column 1"},
      {"{\"name\": tru}", " at line 1 column 13"},
      {"{\"name\": \"P\"", " at line 1 column 12"},
      {"{\"name\": \"\xff\"}", " at line 1 column 11"},
  };
  for (const auto& c : cases) {
    auto error = text_error_of<sample::Printer>(c.text);
    // Only the end is compared, as the words before it are the library's. Its bracketed identifier
    // and its "last read" part must be gone.
    EXPECT_TRUE(error.ends_with(c.suffix)) << c.text << " → " << error;
    EXPECT_FALSE(error.starts_with("[json.exception")) << error;
    EXPECT_EQ(error.find("last read"), std::string::npos) << error;
  }
  EXPECT_TRUE(text_error_of<sample::Printer>("").starts_with(
      "syntax error while parsing value - unexpected end of input"));
}

// nlohmann's lexer takes a NUL for the end of the text: without a check of its own, a record followed
// by a NUL and anything at all would read as the record alone.
TEST(JsonReader, ANulByteIsRefusedWhereverItStands) {
  using namespace std::string_literals;
  // The text is a std::string because a C string would end at the first NUL and hide the rest from
  // the reader.
  struct Case {
    std::string text;
    const char* message;
  };
  // `{"name": "P"}` is 13 bytes, so a NUL right after it is at column 14, and it is reported ahead
  // of any garbage behind it. The last case has only blanks there and shows that these are still
  // accepted.
  const Case cases[] = {
      {"{\"name\": \"P\"}\0"s, "unexpected NUL byte at line 1 column 14"},
      {"{\"name\": \"P\"}\0{\"copies\": 5, garbage"s, "unexpected NUL byte at line 1 column 14"},
      {"{\"name\": \"P\"}\n\0\n"s, "unexpected NUL byte at line 2 column 1"},
      {"\0{\"name\": \"P\"}"s, "unexpected NUL byte at line 1 column 1"},
      {"{\"name\": \"P\0\"}"s, "unexpected NUL byte at line 1 column 12"},
      {"{\"name\": \"P\", \"copies\": 1\0}"s, "unexpected NUL byte at line 1 column 26"},
      {"{\"name\": \"P\"}  "s, "(no error)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error_of<sample::Printer>(c.text), c.message) << testing::PrintToString(c.text);
  }
}

TEST(JsonReader, DuplicateKeysFailInRecordsButTheLastWinsInMaps) {
  // `a` is repeated in a map, so its second list replaces the first and two keys remain. `junk` is
  // repeated too, but the record doesn't read it, so that is no error.
  auto printer = json_reader::from_text<sample::Printer>(
      R"({"name": "P", "options": {"a": ["1"], "b": [], "a": ["2"]}, "junk": 1, "junk": 2})");
  ASSERT_TRUE(printer) << printer.error();
  EXPECT_EQ(printer->options.at("a"), std::vector<std::string>{"2"});
  EXPECT_EQ(printer->options.size(), 2u);

  // Positions follow the value that won.
  EXPECT_EQ(text_error_of<sample::Printer>(R"({"name": "P", "tags": 1, "tags": [2]})"),
            "duplicate field `tags` at line 1 column 31");
  // The first `a` has a wrong kind as well but is overwritten, so the complaint is about the `2`
  // inside the second, at column 41.
  EXPECT_EQ(text_error_of<sample::Printer>(R"({"name": "P", "options": {"a": 1, "a": [2]}})"),
            "invalid type: integer `2`, expected a string at line 1 column 41");
}

// A value read without its text, told which members its text repeated (a command's argument): records
// refuse them as in a text, maps keep the last, and a repeat in a place no record reads is ignored.
TEST(JsonReader, MembersRepeatedInAnArgumentFailInRecordsOnly) {
  // A parsed object holds each key once, so this value can't show a repeat; the pointers passed
  // beside it are the only sign of one.
  const json shelf = json::parse(
      R"({"printers": [{"name": "A"}, {"name": "B", "options": {"o": ["2"]}, "tags": []}], "extra": {"z": 1}})");
  struct Case {
    std::vector<std::string> repeated;
    std::string error;
  };
  // Where two records have a repeat, the first printer's is told, although its pointer is listed
  // second. Pointers that lead nowhere, by an index past the end, a non-number or an unknown
  // member, are harmless.
  const Case cases[] = {
      {{}, "(no error)"},
      {{"/printers"}, "duplicate field `printers`"},
      {{"/printers/1/name"}, "duplicate field `name`"},
      {{"/printers/1/tags", "/printers/0/name"}, "duplicate field `name`"},
      {{"/printers/1/options/o"}, "(no error)"},  // a map: the last wins
      {{"/extra/z", "/printers/7/name", "/printers/x/name", "/nothing/here"}, "(no error)"},
  };
  for (const auto& c : cases) {
    std::vector<json::json_pointer> repeated;
    for (const auto& pointer : c.repeated) repeated.emplace_back(pointer);
    auto result = json_reader::from_json<sample::Shelf>(shelf, repeated);
    EXPECT_EQ(result ? "(no error)" : result.error(), c.error) << testing::PrintToString(c.repeated);
  }
}

TEST(JsonReader, DeepNestingIsRefused) {
  // The limit is 128 levels, so the 129th bracket is the one refused and gives the column; the
  // other 71 don't matter.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_EQ(json_reader::parse(deep).error().text(), "recursion limit exceeded at line 1 column 129");
  const std::string fine = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(json_reader::parse(fine));
}

// A value that did not come from text (a command argument) is held to the same limit as text, so
// that whatever it is written into can be read back.
TEST(JsonReader, ValuesAreHeldToTheLimitOfText) {
  // Builds `depth` containers around a `1`: depth 2 with `{` gives `{"k":{"k":1}}`, and depth 0 is
  // the bare number.
  const auto nested = [](std::size_t depth, char open) {
    const char close = open == '[' ? ']' : '}';
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open == '[' ? "[" : "{\"k\":";
    text += "1";
    text += std::string(depth, close);
    return text;
  };
  struct Case {
    std::size_t depth;
    char open;
  };
  // 128 and 129 stand on either side of the limit for arrays and objects alike; 5000 is far beyond
  // it.
  for (const auto& c : {Case{0, '['}, Case{1, '['}, Case{128, '['}, Case{129, '['}, Case{128, '{'},
                        Case{129, '{'}, Case{5000, '['}}) {
    SCOPED_TRACE(std::to_string(c.depth) + c.open);
    const std::string text = nested(c.depth, c.open);
    const json value = json::parse(text);
    EXPECT_EQ(json_reader::nesting_depth(value), c.depth);
    const bool text_reads = json_reader::parse(text).has_value();
    EXPECT_EQ(text_reads, c.depth <= json_reader::MAX_DEPTH);
    // check_depth returns something only when the value is too deep, hence the negation: it must
    // agree with whether the text could be read.
    EXPECT_EQ(!json_reader::check_depth(value).has_value(), text_reads);
    // (Converting a value copies it recursively: only shallow ones here.)
    if (c.depth <= 129) {
      EXPECT_EQ(!json_reader::check_depth(nlohmann::ordered_json(value)).has_value(), text_reads);
    }
    // Reading into plain json converts nothing, yet the limit still holds. With no text behind the
    // value, the error has no position.
    auto read = json_reader::from_json<json>(value);
    if (text_reads) {
      EXPECT_TRUE(read.has_value());
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), "recursion limit exceeded");
    }
  }
  // The deepest branch counts, wherever it is.
  EXPECT_EQ(json_reader::nesting_depth(json::parse(R"([1, {"a": [[2]], "b": {}}, []])")), 4u);
}

TEST(JsonReader, AnyValueIsKeptAsParsed) {
  // With json as the target type a null is a value like others, not a wrong kind. The dump lists
  // `a` before `z` because nlohmann's json sorts its keys.
  auto value = json_reader::from_text<std::map<std::string, json>>(R"({"b": {"z": 1, "a": 2.5}, "a": null})");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(value->at("b").dump(), R"({"a":2.5,"z":1})");
  EXPECT_TRUE(value->at("a").is_null());
}

}  // namespace
