/*
 * Checks the host's configuration from the origin rule up to the file on disk. Text typed by a
 * user goes through normalize_origin, is held in a DesktopConfig, and is written by write_config
 * through atomic replacement; read_config and ConfigFileReader bring it back under the same
 * limits. The commands that set or reset the origin read the file first, change one field and
 * write everything back, so a file that cannot be read stops them before they write. The fixture
 * gives each file test a temporary root, with the configuration folder named but not created.
 * Failures are compared by their full message, since that text is what callers get.
 */
#include "config.h"

#include <support/atomic_file.h>
#include <support/url.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kDefault(config::DEFAULT_BACKEND_ORIGIN);

// The error of a result, or "(no error)".
template <class R>
std::string error_of(const R& result) {
  // The marker for a success lets a test compare messages without first checking that there is
  // one: an unexpected success shows up as a readable mismatch.
  return result ? std::string("(no error)") : result.error();
}

// A file that cannot be opened reads as empty text, so this alone does not prove that a file
// exists.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Truncates and rewrites the file that is there, following a link, and so edits in place where
// atomic_file::replace does not. The stream is a temporary and closes at the end of the statement,
// so the text is in the file on return.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A configuration directory of its own for each test, not created until something writes into it.
class ConfigFile : public ::testing::Test {
 protected:
  // `dir_` is only a path at this point. Tests that expect nothing to be written check that it
  // still does not exist.
  void SetUp() override {
    char pattern[] = "/tmp/trovena-config-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    dir_ = root_ / "io.trovena.desktop";
    app_.config_dir = [this]() -> std::expected<fs::path, std::string> { return dir_; };
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path file() const { return dir_ / "config.json"; }
  // Throws if the folder is missing, and the order of the names is unspecified; comparing with a
  // list is sound here because a single entry is expected.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    return names;
  }

  fs::path root_;
  fs::path dir_;
  AppHandle app_;
};

// ---- the origin rule ---------------------------------------------------------------------------

// The table is shared with the web UI, which applies the same rule before it hands an origin over.
TEST(OriginRule, SharedCases) {
  std::ifstream in(fs::path(TROVENA_SOURCE_DIR) / "desktop/host/tests/origin_cases.json");
  ASSERT_TRUE(in) << "origin_cases.json";
  const auto cases = json::parse(in);
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const auto input = c.at("input").get<std::string>();
    const auto result = config::normalize_origin(input);
    // A case holds either `origin`, the normalised result, or `error`, the message. An entry with
    // neither makes `at` throw, so a mistake in the table cannot pass unnoticed.
    if (c.contains("origin")) {
      // The fallback puts the message into the compared text, so a case that is refused by mistake
      // shows why.
      EXPECT_EQ(result.value_or("(error) " + error_of(result)), c.at("origin").get<std::string>()) << input;
    } else {
      EXPECT_EQ(error_of(result), c.at("error").get<std::string>()) << input;
    }
  }
}

// A host name of `length` characters: labels of `label` repetitions of `unit` (one character) joined
// by dots.
std::string host_of(std::size_t length, std::string_view unit = "a", std::size_t label = 60) {
  std::string host;
  for (std::size_t characters = 0; characters < length; ++characters) {
    // Dots count towards the length, and the last position never gets one, so the host cannot end
    // in a dot. With length 5 and label 2, position 2 is a dot and the result is "aa.aa"; with
    // length 3, position 2 is the last and the result is "aaa".
    const bool dot = characters % (label + 1) == label && characters + 1 < length;
    host += dot ? std::string_view(".") : unit;
  }
  return host;
}

// An entry is measured in characters once trimmed, so that blanks and trailing slashes around an
// origin of the longest length do not count, and a multi-byte character counts once.
TEST(OriginRule, AnEntryLongerThan2048CharactersIsRefused) {
  const std::string too_long = "Backend server must be at most 2048 characters long.";
  const std::string at_limit = "https://" + host_of(2048 - 8);
  // Also 2048 characters, but 3903 bytes: the host has 185 dots and 1855 two-byte letters. A limit
  // counted in bytes would refuse it.
  const std::string umlauts = "https://" + host_of(2048 - 8, "\xc3\xbc", 10);
  struct Case {
    std::string input;
    std::optional<std::string> error;
  };
  // The slashes and blanks around the second entry would take it over the limit if they were
  // counted. The 3000 blanks are reported as a missing entry, not a long one, because trimming
  // comes before measuring.
  const Case cases[] = {
      {at_limit, std::nullopt},
      {"  " + at_limit + "///  ", std::nullopt},
      {at_limit + "a", too_long},
      {umlauts, std::nullopt},
      {"https://" + host_of(2048 - 7, "\xc3\xbc", 10), too_long},
      {"https://" + std::string(2 * 1024 * 1024, 'a'), too_long},
      {std::string(3000, ' '), "Backend server is required."},
  };
  for (const auto& c : cases) {
    // Only the start of the entry is shown, as one of them is 2 MiB long.
    SCOPED_TRACE(c.input.substr(0, 40) + "… (" + std::to_string(c.input.size()) + " bytes)");
    const auto result = config::normalize_origin(c.input);
    if (c.error) {
      EXPECT_EQ(error_of(result), *c.error);
    } else {
      EXPECT_TRUE(result.has_value()) << result.error();
    }
  }
}

TEST(OriginRule, LocalFrontendDevOriginIsPort3810OnALoopbackName) {
  const std::pair<const char*, bool> cases[] = {
      {"http://localhost:3810", true},
      {"http://127.0.0.1:3810/x", true},
      {"https://[::1]:3810", true},
      {"http://localhost", false},
      {"http://localhost:3800", false},
      {"http://127.0.0.2:3810", false},
      {"http://localhost.example:3810", false},
      {"http://[::2]:3810", false},
  };
  for (const auto& [input, expected] : cases) {
    const auto parsed = url::parse(input);
    ASSERT_TRUE(parsed) << input;
    EXPECT_EQ(config::is_local_frontend_dev_origin(*parsed), expected) << input;
  }
}

// Blanks between other characters stay. The last bytes of the invalid case, e2 80, also begin
// U+2000 and U+2028; cut short like this they are not white space and must not be trimmed.
TEST(OriginRule, TrimsUnicodeWhiteSpaceOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" \t\r\n\v\f a b \n", "a b"},
      {"\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000x\u0085", "x"},
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not white space
      {"\ufeffx", "\ufeffx"},
      {"\xff x \xe2\x80", "\xff x \xe2\x80"},  // bytes that are not UTF-8 stay
      {"  ", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(config::trim_white_space(input), expected) << input;
}

// ---- the records -------------------------------------------------------------------------------

TEST(DesktopConfig, ResolvedOriginIsTheStoredStringUnlessBlank) {
  // Blank is judged by the Unicode rule, so an ideographic space with a tab resolves to the
  // default. Anything else is returned as stored, with its blanks: resolving does not normalise.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, kDefault},
      {"", kDefault},
      {"   ", kDefault},
      {"\u3000\t", kDefault},
      {" http://localhost:3800 ", " http://localhost:3800 "},
      {"https://example.com", "https://example.com"},
  };
  for (const auto& [stored, resolved] : cases) {
    config::DesktopConfig c{.backend_origin = stored};
    EXPECT_EQ(c.resolved_backend_origin(), resolved);
    // The view carries the resolved origin, so whoever reads it never sees a missing or blank one.
    EXPECT_EQ(c.to_view().backend_origin, resolved);
  }
}

TEST(DesktopConfig, NormalizedPrintingCleansProfileIdsAndDropsEmptyOptionLists) {
  config::DesktopPrinterConfig printer{
      .external_id = "p1",
      .name = "Label printer",
      .system_name = "Q",
      .supported_label_profile_ids = {"b", " ", "a", "b", " a", "", "\u3000"},
      .print_options = {"", "media=x"},
      .print_options_by_label_profile = {{"empty", {}}, {"one", {"fit-to-page"}}},
      .capabilities = {{"dpi", 300}},
  };
  config::DesktopPrinterConfig second{.external_id = "p1", .name = "Duplicate id", .system_name = "R"};
  // Two printers share an external_id, to show that normalising works within each printer and does
  // not merge or drop printers.
  const config::DesktopPrintingConfig printing{.printers = {printer, second}};

  const auto normalized = printing.normalized();
  ASSERT_EQ(normalized.printers.size(), 2u);
  const auto& first = normalized.printers[0];
  // The three blank ids go, the second "b" goes, and the rest is sorted by bytes, which puts " a"
  // before "a". Ids are not trimmed, so those two stay distinct.
  EXPECT_EQ(first.supported_label_profile_ids, (std::vector<std::string>{" a", "a", "b"}));
  // A profile with an empty list is dropped as a whole. The empty string in print_options stays,
  // since that list is passed through as it is.
  EXPECT_EQ(first.print_options_by_label_profile,
            (std::map<std::string, std::vector<std::string>>{{"one", {"fit-to-page"}}}));
  EXPECT_EQ(first.print_options, printer.print_options);
  EXPECT_EQ(first.capabilities, printer.capabilities);
  EXPECT_EQ(normalized.printers[1], second);
  EXPECT_EQ(config::DesktopConfig{.printing = printing}.to_view().printing, printing)
      << "the view is not normalised";
}

// These are the bare messages. The command layer puts the argument and command in front of them,
// and read_config adds the line and column behind them.
TEST(DesktopConfig, PrintingArgumentErrorsAreTheReadersMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"printers": [{"name": "n", "system_name": "s"}]})", "missing field `external_id`"},
      {R"({"printers": null})", "invalid type: null, expected a sequence"},
      {R"({"printers": [5]})", "invalid type: integer `5`, expected struct DesktopPrinterConfig"},
      {R"([])", "invalid type: sequence, expected struct DesktopPrintingConfig"},
      {R"({"printers": [{"external_id": "e", "name": "n", "system_name": "s", "capabilities": []}]})",
       "invalid type: sequence, expected a map"},
      {R"({"printers": [{"external_id": "e", "name": "n", "system_name": "s", "print_options": [null]}]})",
       "invalid type: null, expected a string"},
  };
  for (const auto& [value, message] : cases) {
    EXPECT_EQ(error_of(config::read_desktop_printing_config(json::parse(value))), message) << value;
  }
  // A missing `printers` means an empty list, while an explicit null is refused in the cases
  // above.
  auto empty = config::read_desktop_printing_config(json::object());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->printers.empty());
}

// ---- the file ----------------------------------------------------------------------------------

TEST_F(ConfigFile, WithoutAFileEveryReadGivesTheDefaultsAndCreatesNothing) {
  // Finding the path and reading through it must not create the folder: a missing file counts as a
  // configuration with nothing set.
  EXPECT_EQ(config::config_path(app_).value(), file());
  EXPECT_EQ(config::get_backend_origin(app_).value(), kDefault);
  const auto read = config::read_config(file());
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, config::DesktopConfig{});
  EXPECT_FALSE(fs::exists(dir_));
}

// Reset writes the file even though there was nothing to clear, and creates the folder on the way.
// The text is indented by two spaces and has no newline at the end.
TEST_F(ConfigFile, ResetOnAMissingFileWritesTheSixLineDefaults) {
  EXPECT_EQ(config::reset_backend_origin(app_).value(), kDefault);
  EXPECT_EQ(read_text(file()),
            "{\n"
            "  \"backend_origin\": null,\n"
            "  \"printing\": {\n"
            "    \"printers\": []\n"
            "  }\n"
            "}");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
}

// Record fields come out in a fixed order whatever their order in the file, and map entries come
// out sorted by key. Unknown members are dropped at both levels, but inside `capabilities`, which
// is free-form, everything is kept. The empty list under "big" survives because writing does not
// normalise.
TEST_F(ConfigFile, WritesRecordsInOrderMapsByKeyAndDropsUnknownKeys) {
  write_text(file(), R"({
    "unknown": true,
    "printing": {"printers": [{
      "capabilities": {"z": 1, "media": {"y": [1.5, 10000000000000000000, 1e300], "b": null}, "a": "\u00e9"},
      "print_options_by_label_profile": {"small": ["fit"], "big": []},
      "system_name": "Brother_QL",
      "name": "Étiquettes \"desk\"\n",
      "external_id": "p-1",
      "extra": 5
    }]},
    "backend_origin": "https://example.com"
  })");
  const auto read = config::read_config(file());
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(config::write_config(file(), *read));
  EXPECT_EQ(read_text(file()),
            "{\n"
            "  \"backend_origin\": \"https://example.com\",\n"
            "  \"printing\": {\n"
            "    \"printers\": [\n"
            "      {\n"
            "        \"external_id\": \"p-1\",\n"
            "        \"name\": \"Étiquettes \\\"desk\\\"\\n\",\n"
            "        \"system_name\": \"Brother_QL\",\n"
            "        \"supported_label_profile_ids\": [],\n"
            "        \"print_options\": [],\n"
            "        \"print_options_by_label_profile\": {\n"
            "          \"big\": [],\n"
            "          \"small\": [\n"
            "            \"fit\"\n"
            "          ]\n"
            "        },\n"
            "        \"capabilities\": {\n"
            "          \"a\": \"é\",\n"
            "          \"media\": {\n"
            "            \"b\": null,\n"
            "            \"y\": [\n"
            "              1.5,\n"
            "              10000000000000000000,\n"
            "              1e+300\n"
            "            ]\n"
            "          },\n"
            "          \"z\": 1\n"
            "        }\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}");
}

// Columns count from 1 and point at the end of the token where the reader noticed the fault. The
// missing `external_id` is known only at the printer's closing brace, column 60, and the repeated
// `backend_origin` at the end of its second key, column 41. Text that is not UTF-8 is refused as a
// whole, without a position.
TEST_F(ConfigFile, ReadErrors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line "
       "1 "
       "column 0"},
      {R"({"printing": null})",
       "invalid type: null, expected struct DesktopPrintingConfig at line 1 column 17"},
      {R"({"backend_origin": 5})", "invalid type: integer `5`, expected a string at line 1 column 20"},
      {R"({"printing": {"printers": [{"name": "a", "system_name": "s"}]}})",
       "missing field `external_id` at line 1 column 60"},
      {R"({"backend_origin": null, "backend_origin": "x"})",
       "duplicate field `backend_origin` at line 1 column 41"},
      {"[]", "invalid type: sequence, expected struct DesktopConfig at line 1 column 2"},
      {"{\"backend_origin\": \"\xff\"}", "stream did not contain valid UTF-8"},
      {"{\"backend_origin\": \"\xed\xa0\x80\"}", "stream did not contain valid UTF-8"},  // a surrogate
  };
  for (const auto& [text, message] : cases) {
    write_text(file(), text);
    EXPECT_EQ(error_of(config::read_config(file())), message) << text;
  }
  write_text(file(), "{} {}");
  // Column 4 is the second opening brace: one complete value followed by another is refused, not
  // read up to the first.
  EXPECT_TRUE(error_of(config::read_config(file())).ends_with(" at line 1 column 4"));
}

// Only a regular file of sensible size is read: a named pipe would block the reader (at start-up, the
// main thread) until someone writes to it, a device can be endless, and a huge file stalls start-up.
// Each is refused at once with a message naming it, and the file is never replaced by a writer.
TEST_F(ConfigFile, AnythingButASmallRegularFileIsRefusedWithoutWaiting) {
  struct Case {
    std::string name;
    std::function<void()> make;
    std::string message;  // after the path
  };
  // Returns a function that makes the file when called. Padding "{}" with blanks keeps it valid
  // JSON at every size, so only the size can be the reason for a refusal.
  const auto big = [this](std::size_t size) {
    return [this, size] {
      std::string text = "{}";
      text.resize(size, ' ');
      write_text(file(), text);
    };
  };
  const Case cases[] = {
      {"a named pipe", [this] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); },
       " is a named pipe, not a regular file"},
      {"a link to /dev/zero", [this] { fs::create_symlink("/dev/zero", file()); },
       " is a character device, not a regular file"},
      {"a link to /dev/null", [this] { fs::create_symlink("/dev/null", file()); },
       " is a character device, not a regular file"},
      {"a directory", [this] { fs::create_directories(file()); }, " is a directory, not a regular file"},
      {"a file over the limit", big(config::CONFIG_FILE_SIZE_LIMIT + 1),
       " is larger than 1 MiB, more than a configuration file holds"},
      {"a 64 MiB file", big(64 * 1024 * 1024), " is larger than 1 MiB, more than a configuration file holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from an empty folder, because mkfifo and create_symlink fail if the name is
    // taken.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make();
    // symlink_status looks at the link itself. With `status`, a link replaced by a plain file
    // could go unseen or be confused with its target.
    const auto type_before = fs::symlink_status(file()).type();
    EXPECT_EQ(error_of(config::read_config(file())), file().string() + c.message);
    EXPECT_EQ(error_of(config::get_backend_origin(app_)), file().string() + c.message);
    // A command that would rewrite the file stops at the read and leaves it as it was.
    EXPECT_EQ(error_of(config::set_backend_origin(app_, "https://example.com")), file().string() + c.message);
    EXPECT_EQ(fs::symlink_status(file()).type(), type_before);
  }

  // A file of exactly the limit is read.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  // Calls the function that `big` returns. Together with the case of one byte more above, this
  // pins the limit as inclusive.
  big(config::CONFIG_FILE_SIZE_LIMIT)();
  EXPECT_TRUE(config::read_config(file()).has_value());
}

// The gateway's reader keeps the file open between reads; at every step it must answer what a
// fresh read answers, the edits in place of the same size included, and never hold more than the
// one file open.
TEST_F(ConfigFile, AReaderThatKeepsTheFileOpenSeesEveryChange) {
  const auto other = root_ / "elsewhere.json";
  const auto third = root_ / "third.json";
  // Goes through atomic replacement, as the application's own writes do, whereas write_text
  // changes the existing file. A reader that holds a file open has to notice both.
  const auto replace = [this](std::string_view text) {
    ASSERT_TRUE(atomic_file::replace(file(), std::string(text)).has_value());
  };
  // `change` runs against what the previous step left behind, so the steps cannot be reordered or
  // run alone.
  struct Step {
    std::string name;
    std::function<void()> change;
    std::optional<std::string> text;  // nullopt: no file; else the text or, after "error:", the message
  };
  const std::string too_big = [] {
    std::string text = "{}";
    text.resize(config::CONFIG_FILE_SIZE_LIMIT + 1, ' ');
    return text;
  }();
  // The two origins a.example and b.example have the same length, so the size alone cannot reveal
  // that edit. After the link is retargeted, editing its first target must have no effect: a
  // reader still holding that file would answer "[4]" instead of "[3]".
  const Step steps[] = {
      {"no file yet", [] {}, std::nullopt},
      {"written", [this] { write_text(file(), R"({"backend_origin":"https://a.example"})"); },
       R"({"backend_origin":"https://a.example"})"},
      {"unchanged", [] {}, R"({"backend_origin":"https://a.example"})"},
      {"edited in place, same size",
       [this] { write_text(file(), R"({"backend_origin":"https://b.example"})"); },
       R"({"backend_origin":"https://b.example"})"},
      {"edited in place, shorter", [this] { write_text(file(), "{}"); }, "{}"},
      {"edited in place, longer", [this] { write_text(file(), std::string(5000, ' ') + "{}"); },
       std::string(5000, ' ') + "{}"},
      {"replaced", [&] { replace(R"({"backend_origin":null})"); }, R"({"backend_origin":null})"},
      {"removed", [this] { fs::remove(file()); }, std::nullopt},
      {"a named pipe", [this] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); },
       "error:" + file().string() + " is a named pipe, not a regular file"},
      {"a directory", [this] { fs::remove(file()), fs::create_directories(file()); },
       "error:" + file().string() + " is a directory, not a regular file"},
      {"a file again", [this] { fs::remove(file()), write_text(file(), "{}"); }, "{}"},
      {"over the limit", [&] { replace(too_big); },
       "error:" + file().string() + " is larger than 1 MiB, more than a configuration file holds"},
      {"a link", [&] { fs::remove(file()), write_text(other, "[1]"), fs::create_symlink(other, file()); },
       "[1]"},
      {"the link's target edited", [&] { write_text(other, "[2]"); }, "[2]"},
      {"the link retargeted",
       [&] { write_text(third, "[3]"), fs::remove(file()), fs::create_symlink(third, file()); }, "[3]"},
      {"the first target edited", [&] { write_text(other, "[4]"); }, "[3]"},
  };
  // Counts this process's open descriptors through Linux's /proc. Listing the folder opens a
  // descriptor too, but it does so in every count, so it cancels out in the comparison.
  const auto open_descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  fs::create_directories(dir_);
  config::ConfigFileReader reader(file());
  // Taken after the reader is made and before its first read, while there is no file yet. The one
  // descriptor allowed above it later is the configuration file the reader keeps.
  const auto baseline = open_descriptors();
  // Folds the three outcomes into one optional: an error becomes text with a prefix, a missing
  // file stays nullopt, and a text is itself.
  const auto answer = [](const std::expected<std::optional<std::string>, std::string>& read) {
    if (!read) return std::optional<std::string>("error:" + read.error());
    return *read;
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(answer(reader.read_text()), step.text);
    // The second read finds the file unchanged since the first, so it covers the reader's path for
    // a file it already knows, and is held against a read that starts afresh.
    EXPECT_EQ(answer(reader.read_text()), answer(config::read_config_text(file())));
    EXPECT_LE(open_descriptors(), baseline + 1);
  }
}

// Reads running on several threads while the file is replaced: each sees one whole text or the other.
TEST_F(ConfigFile, AReaderSharedByThreadsSeesWholeTexts) {
  // The two texts differ in length as well as content, so a mixture of them or a text cut short
  // equals neither.
  const std::string first = R"({"backend_origin":"https://first.example"})";
  const std::string second = R"({"backend_origin":"https://second.example.com"})";
  // write_config creates the folder. The defaults it writes are replaced before the threads start,
  // because they accept nothing but the two texts.
  ASSERT_TRUE(config::write_config(file(), {}).has_value());
  ASSERT_TRUE(atomic_file::replace(file(), first).has_value());
  config::ConfigFileReader reader(file());
  std::atomic<bool> done = false;
  std::atomic<int> wrong = 0;
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!done) {
        auto read = reader.read_text();
        // An error and a missing file count as wrong too: the name must lead to a whole file at
        // every moment of a replacement. The threads only count, and the check is made once they
        // have ended.
        if (!read || !*read || (**read != first && **read != second)) ++wrong;
      }
    });
  }
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(atomic_file::replace(file(), i % 2 ? first : second).has_value());
  // The readers loop until this is set, so it has to come before the joins.
  done = true;
  for (auto& thread : readers) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(ConfigFile, SetStoresTheNormalisedOriginAndKeepsThePrinters) {
  write_text(file(),
             R"({"printing": {"printers": [{"external_id": "e", "name": "n", "system_name": "s"}]}})");
  // Trimming, lower-casing the host, dropping 443 as the default port of https and removing the
  // slashes all happen before the origin is stored, and the caller gets the stored form back.
  EXPECT_EQ(config::set_backend_origin(app_, "  https://Example.COM:443/// ").value(), "https://example.com");
  const auto read = config::read_config(file()).value();
  EXPECT_EQ(read.backend_origin, "https://example.com");
  ASSERT_EQ(read.printing.printers.size(), 1u);
  EXPECT_EQ(config::get_backend_origin(app_).value(), "https://example.com");

  // The default origin is stored as a string, not as null.
  EXPECT_EQ(config::set_backend_origin(app_, kDefault).value(), kDefault);
  // Choosing the default explicitly differs from never having chosen: the string stays in the file
  // until a reset clears it.
  EXPECT_EQ(config::read_config(file()).value().backend_origin, kDefault);

  EXPECT_EQ(config::reset_backend_origin(app_).value(), kDefault);
  EXPECT_EQ(config::read_config(file()).value().backend_origin, std::nullopt);
}

// The origin is checked before the file is touched, so a refused entry does not even create the
// folder.
TEST_F(ConfigFile, SetRejectsABadOriginWithoutTouchingTheFile) {
  EXPECT_EQ(error_of(config::set_backend_origin(app_, "ftp://example.com")),
            "Backend server must start with http:// or https://.");
  EXPECT_FALSE(fs::exists(dir_));
}

// One rule for what is read and what is written: a configuration whose file the reader would refuse is
// refused before anything is written, with the reader's own message, and the file keeps its text.
TEST_F(ConfigFile, NothingIsWrittenThatTheReaderWouldRefuse) {
  ASSERT_TRUE(config::set_backend_origin(app_, "https://kept.example"));
  const auto before = read_text(file());
  // Only the name varies, and it is filled with plain letters that need no escaping, so each
  // character adds exactly one byte to the file.
  const auto with_printer_named = [](std::string name) {
    config::DesktopConfig c{.backend_origin = "https://kept.example"};
    c.printing.printers.push_back({.external_id = "e", .name = std::move(name), .system_name = "s"});
    return c;
  };
  // The size of the file with an empty name. A name of `limit - frame` letters therefore makes a
  // file of exactly `limit` bytes.
  const std::size_t frame = config::config_file_text(with_printer_named("")).value().size();
  const std::size_t limit = config::CONFIG_FILE_SIZE_LIMIT;

  // The reader's message for a file of a size, at this very path.
  const auto reader_says = [&](std::size_t size) {
    // Blanks are enough here, since an oversized file is refused for its size before it is parsed.
    // The probe lies in a folder of its own so that the configuration folder's entries stay as
    // they are.
    const auto probe = root_ / "probe" / "config.json";
    write_text(probe, std::string(size, ' '));
    auto read = config::read_config(probe);
    fs::remove_all(probe.parent_path());
    auto message = error_of(read);
    const auto at = message.find(probe.string());
    // The message names the file it is about, so the probe's path is exchanged for the real one
    // before the two messages are compared.
    if (at != std::string::npos) message.replace(at, probe.string().size(), file().string());
    return message;
  };

  struct Case {
    std::size_t name_length;
    bool written;
  };
  const Case cases[] = {
      {limit - frame, true},  // exactly the largest file the reader reads
      {limit - frame + 1, false},
      {2 * limit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name_length);
    // Writing back what was just read shows that the file can still be read and written before
    // each case.
    ASSERT_TRUE(config::write_config(file(), config::read_config(file()).value()));
    const auto previous = read_text(file());
    const auto written = config::write_config(file(), with_printer_named(std::string(c.name_length, 'x')));
    if (c.written) {
      ASSERT_TRUE(written.has_value()) << written.error();
      EXPECT_EQ(fs::file_size(file()), limit);
      EXPECT_EQ(config::read_config(file()).value().printing.printers.at(0).name.size(), c.name_length);
      // Puts the small configuration back after the one case that is written, so that the next
      // case and the final comparison with `before` start from it.
      ASSERT_TRUE(
          config::write_config(file(), config::DesktopConfig{.backend_origin = "https://kept.example"}));
    } else {
      // One byte over the limit serves for both refused cases, because the message gives the limit
      // and not the file's actual size.
      EXPECT_EQ(error_of(written), reader_says(limit + 1));
      EXPECT_EQ(read_text(file()), previous);
    }
  }
  EXPECT_EQ(read_text(file()), before);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"}) << "no temporary file is left";

  // The origin command refuses an oversized entry before it reads or writes anything.
  EXPECT_EQ(error_of(config::set_backend_origin(app_, "https://" + std::string(2 * limit, 'a') + ".example")),
            "Backend server must be at most 2048 characters long.");
  // The entry limit of 2048 characters is reached long before the file limit, so this refusal
  // comes from the origin rule and the stored origin still stands.
  EXPECT_EQ(read_text(file()), before);
  EXPECT_EQ(config::get_backend_origin(app_).value(), "https://kept.example");
}

// A file the reader cannot parse may still hold printers its owner wants back. Even reset, which
// needs nothing from the old origin, fails and leaves the text alone.
TEST_F(ConfigFile, ABrokenFileIsNeverOverwritten) {
  const std::string broken = "{\"backend_origin\": \"https://a.example\",";
  write_text(file(), broken);
  const auto set = config::set_backend_origin(app_, "https://example.com");
  ASSERT_FALSE(set);
  EXPECT_TRUE(set.error().starts_with("syntax error")) << set.error();
  // Column 39 is the trailing comma, the last character of the text: the reader got that far and
  // found no further member.
  EXPECT_TRUE(set.error().ends_with(" at line 1 column 39")) << set.error();
  EXPECT_FALSE(config::reset_backend_origin(app_));
  EXPECT_FALSE(config::get_backend_origin(app_));
  EXPECT_EQ(read_text(file()), broken);
}

// The default replaces a blank origin only when the origin is resolved. The stored value is left
// as found, so saving other settings does not change it as a side effect.
TEST_F(ConfigFile, ABlankStoredOriginResolvesToTheDefaultAndIsWrittenBackUnchanged) {
  write_text(file(), R"({"backend_origin": "   ", "printing": {"printers": []}})");
  EXPECT_EQ(config::get_backend_origin(app_).value(), kDefault);
  // What saving the printing settings does: read, change the printers, write.
  auto c = config::read_config(file()).value();
  c.printing.printers.push_back({.external_id = "e", .name = "n", .system_name = "s"});
  ASSERT_TRUE(config::write_config(file(), c));
  EXPECT_EQ(config::read_config(file()).value().backend_origin, "   ");
}

// Overrides the folder set up by the fixture. Each of these functions needs the path first, so
// they all return the same message with nothing added.
TEST_F(ConfigFile, TheDirectoryErrorIsPassedOn) {
  app_.config_dir = []() -> std::expected<fs::path, std::string> {
    return std::unexpected(std::string("no home directory"));
  };
  EXPECT_EQ(error_of(config::config_path(app_)), "no home directory");
  EXPECT_EQ(error_of(config::get_backend_origin(app_)), "no home directory");
  EXPECT_EQ(error_of(config::set_backend_origin(app_, "https://example.com")), "no home directory");
  EXPECT_EQ(error_of(config::reset_backend_origin(app_)), "no home directory");
}

TEST_F(ConfigFile, WriteCreatesFoldersAndReportsWhatStopsIt) {
  // Neither `a` nor `b` exists, so more than one level of folders has to be created.
  const auto deep = root_ / "a" / "b" / "config.json";
  ASSERT_TRUE(config::write_config(deep, {}));
  EXPECT_TRUE(config::read_config(deep));

  // A plain file stands where a folder is needed. The message is the system's own text for the
  // error, without a path.
  write_text(root_ / "plain", "x");
  EXPECT_EQ(error_of(config::write_config(root_ / "plain" / "config.json", {})), "Not a directory");
}

// ---- atomic replacement ------------------------------------------------------------------------

TEST_F(ConfigFile, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
  ASSERT_TRUE(config::set_backend_origin(app_, "https://old.example"));
  const auto before = read_text(file());
  // The printer makes the new text longer and different beyond the origin, so any part of it
  // reaching the file would show in the comparison.
  config::DesktopConfig next{.backend_origin = "https://new.example"};
  next.printing.printers.push_back({.external_id = "e", .name = "n", .system_name = "s"});

  // Writes the first half of what it is given, then fails as a full disk would.
  bool wrote_half = false;
  // Takes the place of the write call inside atomic_file::replace. The first call reports fewer
  // bytes than asked, which a real write may do as well, so the replacement has to call again for
  // the rest, and that second call fails.
  const auto full_disk = [&wrote_half](int fd, const void* data, std::size_t size) -> ssize_t {
    if (!wrote_half) {
      wrote_half = true;
      return ::write(fd, data, size / 2);
    }
    errno = ENOSPC;
    return -1;
  };
  const auto failed = atomic_file::replace(file(), config::config_file_text(next).value(), full_disk);
  EXPECT_EQ(error_of(failed), "No space left on device");
  // The half that was written went to another file, so the old text is still complete under its
  // name.
  EXPECT_EQ(read_text(file()), before);
  EXPECT_EQ(config::get_backend_origin(app_).value(), "https://old.example");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"}) << "the temporary file is removed";
}

TEST_F(ConfigFile, AWriterKilledPartWayLeavesAParsableFile) {
  ASSERT_TRUE(config::set_backend_origin(app_, "https://old.example"));
  // The text is made before the child process starts, so the write is the only thing that can end
  // it.
  const auto text = config::config_file_text({.backend_origin = "https://new.example"}).value();
  const auto path = file();
  // _exit ends the process without running destructors, so no cleanup happens and a temporary file
  // may stay behind. That is why the check below looks at the configuration itself and not at the
  // folder's entries.
  const auto killed = [](int fd, const void* data, std::size_t size) -> ssize_t {
    (void)::write(fd, data, size / 2);
    ::_exit(9);  // the process dies in the middle of the write
  };
  // The statement runs in a child process, which must end with code 9; that shows the writer was
  // really reached. The parent then reads the same file the child was replacing.
  EXPECT_EXIT((void)atomic_file::replace(path, text, killed), ::testing::ExitedWithCode(9), "");
  EXPECT_EQ(config::get_backend_origin(app_).value(), "https://old.example");
}

TEST_F(ConfigFile, ReplacementKeepsTheFilesModeAndSymbolicLinks) {
  ASSERT_TRUE(config::reset_backend_origin(app_));
  ::chmod(file().c_str(), 0600);
  // The replacement puts a new file under the name, so the mode set by hand has to be carried over
  // to it. Without that, a file its owner had closed to others could become readable again.
  ASSERT_TRUE(config::set_backend_origin(app_, "https://example.com"));
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const auto real = root_ / "dotfiles" / "trovena.json";
  fs::create_directories(real.parent_path());
  // The file moves away first, because a link cannot be created under a name that is still taken.
  fs::rename(file(), real);
  fs::create_symlink(real, file());
  ASSERT_TRUE(config::set_backend_origin(app_, "https://linked.example"));
  // The link has to stay a link and its target has to get the new text. Replacing the name itself
  // would leave a plain file here and the old origin in the linked one.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(config::read_config(real).value().backend_origin, "https://linked.example");
}

}  // namespace
