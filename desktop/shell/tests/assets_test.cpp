// The lookup of the app-content scheme over a small asset table.
#include "shell/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Builds an asset table in memory. push_back on a deque leaves the earlier elements where they
// are, so references to earlier bodies stay valid as more are added.
struct Fixture {
  std::deque<std::vector<std::uint8_t>> bodies;
  std::vector<shell::AssetEntry> entries;

  // Stores the text as a brotli stream, while the entry's size is the uncompressed length. `size`
  // goes in as the buffer's capacity and comes back as the compressed length, to which the buffer
  // is then cut.
  void add(std::string_view key, std::string_view content_type, std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    bodies.push_back(std::move(out));
    entries.push_back({key, content_type, bodies.back(), text.size()});
  }
  // Takes body and size as given, so that a test can enter bytes that are no valid stream.
  void add_raw(std::string_view key, std::vector<std::uint8_t> body, std::size_t size) {
    bodies.push_back(std::move(body));
    entries.push_back({key, "text/javascript", bodies.back(), size});
  }
  // Tests may add entries in any order; they are sorted by key here, before the table is made.
  shell::AssetTable table() {
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.key < b.key; });
    return {entries, {}};
  }
};

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Each character lies 15 letters after the last (7919 % 26), so the text starts `apet` and repeats
// after 26. The result is the same at each call, so a test can call it again to get the expected
// bytes.
std::string long_script() {
  std::string script(20000, 'x');  // more than one 4096-byte window each way
  for (std::size_t i = 0; i < script.size(); ++i) script[i] = static_cast<char>('a' + (i * 7919) % 26);
  return script;
}

// The accented key is stored as UTF-8 bytes, not as percent escapes, so the lookup has to decode
// the path to find it. The key with U+FFFD is there for a path whose bytes are not valid UTF-8.
Fixture bundle() {
  Fixture f;
  f.add("/index.html", "text/html", "<!doctype html><title>start</title>");
  f.add("/about.html", "text/html", "about");
  f.add("/docs/index.html", "text/html", "docs");
  f.add("/a b.txt", "text/plain", "spaced");
  f.add("/caf\xC3\xA9.txt", "text/plain", "accented");
  f.add("/\xEF\xBF\xBD.txt", "text/plain", "replacement");
  f.add("/assets/app-1a2b3c4d.js", "text/javascript", long_script());
  f.add_raw("/assets/broken-00000000.js", {0x1b, 0xff, 0x00, 0x12, 0x34}, 40);  // not a brotli stream
  return f;
}

// `/docs` shows the order: there is no `/docs` and no `/docs.html`, so `/docs/index.html` answers.
// `/about` stops one step earlier, at `/about.html`. Paths that match nothing get the start page,
// which lets the app route them itself.
TEST(AssetLookup, FollowsTheOrderPathHtmlIndexThenStartPage) {
  Fixture f = bundle();
  auto table = f.table();
  struct Case {
    std::string_view path, key;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/about", "/about.html"},
      {"/about/", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/databases/3/settings/general", "/index.html"},
      {"/databases/12/items?x", "/index.html"},
      {"/a%20b.txt", "/a b.txt"},
      {"/caf%C3%A9.txt", "/caf\xC3\xA9.txt"},
      {"/%FF.txt", "/\xEF\xBF\xBD.txt"},  // undecodable bytes become U+FFFD
      {"/%61ssets/app-1a2b3c4d.js", "/assets/app-1a2b3c4d.js"},
      {"/assets/broken-00000000.js", "/index.html"},  // a body that does not decompress counts as absent
      {"//", "/index.html"},
  };
  // ASSERT ends the test at the first path without an answer, because the next line dereferences
  // the result.
  for (const auto& c : cases) {
    auto resolved = shell::resolve_request(table, c.path);
    ASSERT_TRUE(resolved) << c.path;
    EXPECT_EQ(resolved->key, c.key) << c.path;
  }
}

// The script is 20000 bytes long, so the comparison also shows that a longer body comes back whole
// and in order.
TEST(AssetLookup, AnswersTheUncompressedBytesWithTheContentType) {
  Fixture f = bundle();
  auto table = f.table();
  auto script = shell::resolve_request(table, "/assets/app-1a2b3c4d.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->content_type, "text/javascript");
  EXPECT_EQ(text_of(script->bytes), long_script());
  EXPECT_EQ(text_of(shell::resolve_request(table, "/")->bytes), "<!doctype html><title>start</title>");
}

// With no `/index.html` the last fallback has nothing to give, so an unknown path becomes an error
// that holds the path. `/about` still resolves, since it needs no start page.
TEST(AssetLookup, FailsNamingThePathOnlyWithoutAStartPage) {
  Fixture f;
  f.add("/about.html", "text/html", "about");
  auto table = f.table();
  EXPECT_TRUE(shell::resolve_request(table, "/about"));
  auto missing = shell::resolve_request(table, "/databases/3");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("/databases/3"), std::string::npos);
  EXPECT_FALSE(shell::get_asset(table, "/index.html"));
}

// The stream is valid and decodes to the 5 bytes of `start`; only the size of 4 in the entry can
// cause the refusal.
TEST(AssetLookup, GetAssetRefusesABodyOfTheWrongLength) {
  Fixture f;
  f.add("/index.html", "text/html", "start");
  f.entries.back().size = 4;  // the table says otherwise than the stream
  auto table = f.table();
  EXPECT_FALSE(shell::get_asset(table, "/index.html"));
}

// Two rules meet here. An escape that is cut short or not hexadecimal stays as it is written,
// while decoded bytes that are not UTF-8 become U+FFFD. `%E2%82` is the valid start of one
// character and gives one replacement; in `%ED%A0%80` the second byte cannot follow the first, so
// each byte gives its own.
TEST(PercentDecode, DecodesAndReplacesInvalidUtf8) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"a%20b", "a b"},
      {"%E2%82%AC", "\xE2\x82\xAC"},
      {"%e2%82%ac", "\xE2\x82\xAC"},
      {"%", "%"},
      {"%2", "%2"},
      {"%zz", "%zz"},
      {"100%", "100%"},
      {"%FF", "\xEF\xBF\xBD"},
      {"%C3", "\xEF\xBF\xBD"},
      {"%C3x", "\xEF\xBF\xBDx"},
      {"%E2%82", "\xEF\xBF\xBD"},                             // a truncated sequence is one replacement
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are not UTF-8
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // nor overlong forms
      {"%2F", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::percent_decode_lossy(c.in), c.out) << c.in;
}

}  // namespace
