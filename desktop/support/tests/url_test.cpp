// The URL parser against Node's WHATWG URL (url_cases.json, written by gen_url_cases.mjs), plus
// what the table cannot hold: error texts and input that is not well-formed UTF-8.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "support/url.h"

namespace {

using nlohmann::json;

// Every test reads its rows from this one document, loaded on the first call and kept for the rest
// of the process. A const json has no checked lookup through [], so a key read that way must exist
// in the row; optional keys go through value() or contains() instead.
const json& cases() {
  static const json loaded = [] {
    // The source directory is a string literal joined at compile time, so the table is found
    // whatever the working directory is. If the file cannot be opened, the parse below throws on
    // empty input.
    std::ifstream file(TROVENA_SOURCE_DIR "/desktop/support/tests/url_cases.json");
    return json::parse(file);
  }();
  return loaded;
}

// JSON null becomes nullopt and "" becomes an engaged empty string, so a comparison tells an
// absent component from one that is present but empty.
std::optional<std::string> optional_string(const json& value) {
  if (value.is_null()) return std::nullopt;
  return value.get<std::string>();
}

// Copies the view into an owning string, so both sides of EXPECT_EQ have the same type and nullopt
// stays nullopt.
std::optional<std::string> as_optional(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  return std::string(*value);
}

// The "base failed: " prefix tells a base that did not parse from an input that did not. The base
// is a local that outlives the second parse, which receives its address.
std::expected<url::Url, std::string> parse_row(const json& row) {
  if (row["base"].is_null()) return url::parse(row["input"].get<std::string>());
  const auto base = url::parse(row["base"].get<std::string>());
  if (!base) return std::unexpected("base failed: " + base.error());
  return url::parse(row["input"].get<std::string>(), &*base);
}

TEST(UrlParse, AgreesWithNode) {
  for (const json& row : cases()["parse"]) {
    SCOPED_TRACE("input " + row["input"].dump() + " base " + row["base"].dump());
    const auto parsed = parse_row(row);
    // Most of the row's keys are read with [], but "failure" may be missing, which counts as
    // false.
    if (row.value("failure", false)) {
      // The streamed text is evaluated only when the expectation fails, which is when parsed holds
      // a value, so href() is never called on an error.
      EXPECT_FALSE(parsed.has_value()) << "parsed as " << parsed->href();
      continue;
    }
    // Recording a failure and moving on, where an ASSERT would leave the test, lets the remaining
    // rows still run.
    if (!parsed) {
      ADD_FAILURE() << parsed.error();
      continue;
    }
    EXPECT_EQ(parsed->href(), row["href"].get<std::string>());
    EXPECT_EQ(parsed->origin(), row["origin"].get<std::string>());
    EXPECT_EQ(as_optional(parsed->host()), optional_string(row["host"]));
    const std::optional<std::uint16_t> port =
        row["port"].is_null() ? std::nullopt : std::optional<std::uint16_t>(row["port"].get<std::uint16_t>());
    EXPECT_EQ(parsed->port(), port);
    EXPECT_EQ(parsed->path(), row["path"].get<std::string>());
    EXPECT_EQ(as_optional(parsed->query()), optional_string(row["query"]));
    EXPECT_EQ(as_optional(parsed->fragment()), optional_string(row["fragment"]));

    // The serialisation parses back to itself.
    const auto again = url::parse(parsed->href());
    // If the second parse fails, a default Url takes its place, so the comparison never
    // dereferences an error.
    EXPECT_EQ(again.value_or(url::Url{}).href(), parsed->href());
  }
}

// The row's "set" names the component to change; any name other than query, fragment and port goes
// to set_path. The href is compared afterwards in every case.
TEST(UrlSetters, AgreeWithNode) {
  for (const json& row : cases()["setters"]) {
    SCOPED_TRACE(row.dump());
    auto parsed = url::parse(row["input"].get<std::string>());
    if (!parsed) {
      ADD_FAILURE() << parsed.error();
      continue;
    }
    const std::string set = row["set"];
    const json& value = row["value"];
    if (set == "query") {
      // The setter gets a view into this string, so it has to be a named local that lives through
      // the call. A null value passes nullopt, which differs from passing "".
      const auto text = optional_string(value);
      parsed->set_query(text ? std::optional<std::string_view>(*text) : std::nullopt);
    } else if (set == "fragment") {
      const auto text = optional_string(value);
      parsed->set_fragment(text ? std::optional<std::string_view>(*text) : std::nullopt);
    } else if (set == "port") {
      const auto port =
          value.is_null() ? std::nullopt : std::optional<std::uint16_t>(value.get<std::uint16_t>());
      const auto result = parsed->set_port(port);
      // A refused port does not end the row: the href check below also covers the URL as it stands
      // after the refusal.
      EXPECT_EQ(result.has_value(), !row["refused"].get<bool>());
    } else {
      parsed->set_path(value.get<std::string>());
    }
    EXPECT_EQ(parsed->href(), row["href"].get<std::string>());
    const auto again = url::parse(parsed->href());
    EXPECT_EQ(again.value_or(url::Url{}).href(), parsed->href());
  }
}

// A row holding "parse" decodes text into pairs, and any other row serialises pairs into text.
// Pairs are compared as a vector, so their order and repeated names count.
TEST(UrlForm, AgreesWithNode) {
  for (const json& row : cases()["form"]) {
    SCOPED_TRACE(row.dump());
    if (row.contains("parse")) {
      const auto pairs = url::form_urlencoded_parse(row["parse"].get<std::string>());
      // The extra parentheses keep the macro from splitting its arguments at the comma inside
      // std::pair.
      EXPECT_EQ(pairs, (row["pairs"].get<std::vector<std::pair<std::string, std::string>>>()));
    } else {
      const auto pairs = row["serialize"].get<std::vector<std::pair<std::string, std::string>>>();
      EXPECT_EQ(url::form_urlencoded_serialize(pairs), row["output"].get<std::string>());
    }
  }
}

TEST(UrlParse, ErrorsNameTheCause) {
  struct Case {
    std::string_view input;
    std::string_view message;
  };
  // Several inputs sit just past a limit: 65536 is one above the largest 16-bit port, and
  // 0x100000000 is one above the largest 32-bit address. "1http" cannot be a scheme because it
  // starts with a digit, so the text counts as relative. "%25" decodes to a percent sign inside
  // the host. "sc" is not a special scheme, so its host follows other rules and has its own
  // message.
  const Case table[] = {
      {"/relative", "relative URL without a base"},
      {"", "relative URL without a base"},
      {"1http://example.com/", "relative URL without a base"},
      {"http://example.com:65536/", "invalid port number"},
      {"http://example.com:8a/", "invalid port number"},
      {"http://example.com:-1/", "invalid port number"},
      {"http://256.0.0.1/", "invalid IPv4 address"},
      {"http://1.2.3.4.5/", "invalid IPv4 address"},
      {"http://0x100000000/", "invalid IPv4 address"},
      {"http://[1::2::3]/", "invalid IPv6 address"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://xn--a/", "invalid international domain name"},
      {"http://\xC2\xAD/", "invalid international domain name"},
      {"http:///", "empty host"},
      {"http://user@/", "empty host"},
      {"sc://:80/", "empty host"},
      {"http://exa mple.com/", "invalid domain character"},
      {"http://exa%25mple.com/", "invalid domain character"},
      {"sc://exa mple/", "invalid host character"},
  };
  for (const auto& [input, message] : table) {
    const auto parsed = url::parse(input);
    // This must stop the test, because error() may not be read from a result that holds a value.
    ASSERT_FALSE(parsed.has_value()) << input << " parsed as " << parsed->href();
    EXPECT_EQ(parsed.error(), message) << input;
  }
}

TEST(UrlParse, IllFormedUtf8BecomesReplacementCharacters) {
  // Each maximal ill-formed subsequence becomes one U+FFFD, encoded as %EF%BF%BD.
  struct Case {
    std::string_view input;
    std::string_view href;
  };
  // E2 82 and F0 9F 92 are cut-off sequences, so each gives one replacement. ED may not be
  // followed by A0, so ED A0 80 falls apart into three. In the fourth row the valid C3 A9 after
  // the "x" passes through as %C3%A9.
  const Case table[] = {
      {"http://example.com/\xFF", "http://example.com/%EF%BF%BD"},
      {"http://example.com/?\xC3", "http://example.com/?%EF%BF%BD"},
      {"http://example.com/#\xE2\x82", "http://example.com/#%EF%BF%BD"},
      {"http://example.com/\xE2\x82x\xC3\xA9", "http://example.com/%EF%BF%BDx%C3%A9"},
      {"http://example.com/\xED\xA0\x80", "http://example.com/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"sc:\xF0\x9F\x92", "sc:%EF%BF%BD"},
  };
  for (const auto& [input, href] : table) {
    const auto parsed = url::parse(input);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->href(), href);
  }
  // In a host the replacement character leads to rejection; it is kept only in the path, query,
  // fragment and form data.
  EXPECT_FALSE(url::parse("http://\xFF.com/").has_value());
  // The raw byte FF in the name and the escaped %FF in the value end up as the same replacement
  // character.
  EXPECT_EQ(url::form_urlencoded_parse("a\xFF=%FF"),
            (std::vector<std::pair<std::string, std::string>>{{"a\xEF\xBF\xBD", "\xEF\xBF\xBD"}}));
}

TEST(UrlPercentDecode, KeepsStrayPercentSigns) {
  EXPECT_EQ(url::percent_decode("%41%2f%2F%e2%82%ac"), "A//\xE2\x82\xAC");
  EXPECT_EQ(url::percent_decode("%"), "%");
  EXPECT_EQ(url::percent_decode("%4"), "%4");
  // In "%%41" the first percent sign is followed by "%4", which is not two hex digits, so it stays
  // and decoding resumes at "%41", giving "%A".
  EXPECT_EQ(url::percent_decode("%zz%4g%%41"), "%zz%4g%A");
  // A plus sign is left alone here; reading it as a space belongs to form decoding.
  EXPECT_EQ(url::percent_decode("a+b"), "a+b");
  // The expected string is built with a length, since the literal "\0" would convert to an empty
  // string.
  EXPECT_EQ(url::percent_decode("%00"), std::string(1, '\0'));
}

}  // namespace
