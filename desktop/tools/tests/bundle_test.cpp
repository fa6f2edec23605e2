// The build step over a fixture bundle: keys, content types, bodies that decode back, script hashes.
#include "bundle.h"
#include "generate.h"
#include "shell/assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

// A folder for one test, named after the process id and the running test, so that parallel runs do
// not share files. It can only be created inside a test, because current_test_info() is null
// elsewhere. The destructor removes it even when an ASSERT returns early.
struct TempDir {
  fs::path path =
      fs::temp_directory_path() / ("bundle-test-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string& relative, const std::string& content) {
    fs::create_directories((path / relative).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the folder is read.
    std::ofstream(path / relative, std::ios::binary) << content;
  }
};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The entries cover the special cases: an empty script, a nested folder, names without an
// extension, and "data.js.map", which is not a script. The binary contents give their length of 8
// explicitly, since the zero byte in the woff2 entry would otherwise end the string after "wOF2".
const std::map<std::string, std::string> FIXTURE = {
    {"index.html", "<!doctype html><script type=module src=/assets/index-AbCd1234.js></script>"},
    {"assets/index-AbCd1234.js", "import './chunk-x1y2z3w4.js'; console.log('start');"},
    {"assets/chunk-x1y2z3w4.js", ""},
    {"assets/lib/deep-00000000.js", "export const deep = 1;"},
    {"assets/index-Zz99Yy88.css", "body { color: #212530 }"},
    {"assets/inter-latin.woff2", std::string("wOF2\0\1\2\3", 8)},
    {"assets/photo.png", std::string("\x89PNG\r\n\x1a\n", 8)},
    {"assets/brand.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
    {"assets/data.js.map", "{}"},
    {"_headers", "/*\n  X-Frame-Options: DENY\n"},
    {"_redirects", "/* /index.html 200\n"},
};

// Runs the whole path from files on disk through collect_files and build_table to the lookup in
// shell, and compares the decoded bytes with what was written.
TEST(Bundle, EveryFileBecomesAnEntryThatDecodesBack) {
  TempDir dist;
  for (const auto& [name, content] : FIXTURE) dist.write(name, content);
  auto files = bundle::collect_files(dist.path);
  ASSERT_TRUE(files) << files.error();
  auto table = bundle::build_table(*files);
  ASSERT_TRUE(table) << table.error();
  ASSERT_EQ(table->assets.size(), FIXTURE.size());

  std::vector<shell::AssetEntry> entries;
  for (const auto& asset : table->assets)
    entries.push_back({asset.key, asset.content_type, asset.body, asset.size});
  // A strict comparison also rules out two entries with the same key.
  for (std::size_t i = 1; i < entries.size(); ++i)
    EXPECT_LT(entries[i - 1].key, entries[i].key);  // lookup order
  shell::AssetTable lookup{entries, {}};
  for (const auto& [name, content] : FIXTURE) {
    // Fixture names have no leading slash while the keys do, so it is added here. The empty script
    // must be found as well, with no bytes.
    auto bytes = shell::get_asset(lookup, "/" + name);
    ASSERT_TRUE(bytes) << name;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content) << name;
  }
}

// ".CSS" checks that case is ignored. "/_headers" has no dot and "/.hidden" has only a leading
// one, so both take the fallback type.
TEST(Bundle, ContentTypesFollowTheExtension) {
  struct Case {
    std::string_view key, type;
  } cases[] = {{"/index.html", "text/html"},
               {"/assets/a-1.js", "text/javascript"},
               {"/assets/a-1.CSS", "text/css"},
               {"/assets/f.woff2", "font/woff2"},
               {"/assets/f.woff", "font/woff"},
               {"/assets/p.png", "image/png"},
               {"/assets/b.svg", "image/svg+xml"},
               {"/manifest.webmanifest", "application/manifest+json"},
               {"/_headers", "application/octet-stream"},
               {"/.hidden", "application/octet-stream"}};
  for (const auto& c : cases) EXPECT_EQ(bundle::content_type_for(c.key), c.type) << c.key;
}

TEST(Bundle, HashesEveryScriptAndNothingElse) {
  TempDir dist;
  for (const auto& [name, content] : FIXTURE) dist.write(name, content);
  auto table = bundle::build_table(*bundle::collect_files(dist.path));
  ASSERT_TRUE(table);
  std::size_t scripts = 0;
  // Adds 1 for each true result, which makes 3 for this fixture: index, chunk and deep.
  for (const auto& [name, content] : FIXTURE) scripts += name.ends_with(".js");
  ASSERT_EQ(table->script_hashes.size(), scripts);
  for (const auto& hash : table->script_hashes) {
    // 8 characters of "'sha256-", 44 of base64 and the closing quote make 53. A 32-byte digest
    // leaves 2 bytes in its last base64 group, which is why the text always ends in a single "=".
    EXPECT_EQ(hash.size(), 53u) << hash;
    EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='")) << hash;
  }
  // The empty chunk's entry is the well-known digest of no bytes.
  EXPECT_NE(std::find(table->script_hashes.begin(), table->script_hashes.end(),
                      "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"),
            table->script_hashes.end());
  // A second known digest, this time of input that is not empty.
  EXPECT_EQ(bundle::script_hash(bytes_of("abc")), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

// build_table accepts an empty list: its workers find no index to claim, and the table comes back
// empty without an error.
TEST(Bundle, AMissingBundleIsAnEmptyTable) {
  auto files = bundle::collect_files("/nonexistent/dist");
  ASSERT_TRUE(files);
  EXPECT_TRUE(files->empty());
  auto table = bundle::build_table(*files);
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->assets.empty());
}

TEST(Settings, FillTheConfigurationsPlaceholders) {
  // The second value contains a quote and a backslash, to show that values are escaped for the
  // JSON string they land in: a"b\c is inserted as a\"b\\c.
  std::map<std::string, std::string> settings{{"FEED", "https://r.example/latest.json"}, {"KEY", "a\"b\\c"}};
  EXPECT_EQ(*bundle::substitute_settings(R"({"e": ["${FEED}"], "k": "${KEY}"})", settings),
            R"({"e": ["https://r.example/latest.json"], "k": "a\"b\\c"})");
  // "$${" gives a literal "${" and the rest of the text is copied, so no setting is looked up. A
  // dollar sign without a brace, as in "$5", is left as it is.
  EXPECT_EQ(*bundle::substitute_settings("$${FEED} $5", settings), "${FEED} $5");
  EXPECT_EQ(bundle::substitute_settings("${NOPE}", settings).error(), "unknown build setting ${NOPE}");
  // A placeholder that is never closed is an error, even though FEED is a known name.
  EXPECT_FALSE(bundle::substitute_settings("${FEED", settings));
}

TEST(WindowIcon, IsThe32PixelIconAsRgba) {
  auto icon = bundle::read_icon(fs::path(TROVENA_SOURCE_DIR) / "desktop/host/icons/32x32.png", 32);
  ASSERT_TRUE(icon) << icon.error();
  // 32 × 32 pixels with 4 bytes each make 4096.
  EXPECT_EQ(icon->rgba.size(), 4096u);
  // A larger image is refused, not scaled down, and the message names the size that was expected.
  auto large = bundle::read_icon(fs::path(TROVENA_SOURCE_DIR) / "desktop/host/icons/128x128.png", 32);
  ASSERT_FALSE(large);
  EXPECT_NE(large.error().find("must be 32x32"), std::string::npos);
}

}  // namespace
