/*
 * Checks how log lines are formatted, how outside text is escaped and what ends up in the log
 * file. Formatting and escaping are plain calls compared against tables. For the file, a child
 * process started by EXPECT_EXIT opens the log, writes to it and leaves with _exit; its exit code
 * and standard error are matched first. The parent then reads the file the child left in the
 * temporary folder, so the reading has to follow the EXPECT_EXIT.
 */
#include "logging.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Gives the lines without their newlines. A file that cannot be opened gives an empty list, which
// the comparisons in the callers then report.
std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line without its timestamp, after checking the timestamp's form.
std::string message_of(const std::string& line) {
  static const std::regex stamped(R"(^\d+\.\d{3} (.*)$)");
  std::smatch match;
  // A line of the wrong form is returned with a prefix instead of failing here, so the caller's
  // comparison fails and shows the whole line.
  if (!std::regex_match(line, match, stamped)) return "(no timestamp) " + line;
  return match[1];
}

// Milliseconds are cut, not rounded: 12 s and 999999 µs print as 12.999. A time before the epoch
// prints as 0.000, and an empty message keeps the blank after the stamp. A newline inside the
// message passes through unchanged, so escaping must happen before this call.
TEST(LogLine, SecondsPointThreeDigitMillisecondsBlankMessage) {
  const system_clock::time_point epoch{};
  const struct {
    system_clock::time_point at;
    std::string_view message;
    std::string_view line;
  } cases[] = {
      {epoch + seconds(1700000000) + milliseconds(5), "hello", "1700000000.005 hello\n"},
      {epoch + seconds(1700000000), "whole second", "1700000000.000 whole second\n"},
      {epoch + seconds(12) + microseconds(999999), "truncated", "12.999 truncated\n"},
      {epoch + milliseconds(42), "", "0.042 \n"},
      {epoch - seconds(3), "before the epoch", "0.000 before the epoch\n"},
      {epoch + seconds(1), "two\nlines", "1.000 two\nlines\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::format_line(c.at, c.message), c.line);
}

// Outside text cannot start a line of its own or hide one; printable text stays as it is.
TEST(LogLine, OutsideTextHasItsControlCharactersEscaped) {
  // The NUL row gives its length, since a view made from the bare literal would end at the NUL.
  // The kept row holds the neighbours of the escaped ranges: U+00A0 follows the last C1 control,
  // and U+2027 comes just before U+2028. A backslash is not escaped.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/items?q=a b&c=\"d\"", "/items?q=a b&c=\"d\""},
      {"/x\n[keychain forged] write done", "/x\\n[keychain forged] write done"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string_view("nul\0byte", 8), "nul\\u{0}byte"},
      {"\x1b[31mred\x7f", "\\u{1b}[31mred\\u{7f}"},
      {"next\xc2\x85line \xc2\x9b csi", "next\\u{85}line \\u{9b} csi"},  // C1
      {"line\xe2\x80\xa8sep para\xe2\x80\xa9sep", "line\\u{2028}sep para\\u{2029}sep"},
      {"caf\xc3\xa9 \xe2\x80\xa6 \xc2\xa0 \xe2\x80\xa7",
       "caf\xc3\xa9 \xe2\x80\xa6 \xc2\xa0 \xe2\x80\xa7"},  // kept
      {"back\\slash \\n", "back\\slash \\n"},
      {"", ""},
  };
  for (const auto& [text, logged] : cases) EXPECT_EQ(logging::outside_text(text), logged) << text;
}

// The log is process-wide and opened at most once, so each run below is a child process of its own;
// this process never opens a log.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/trovena-log-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(LogFile, EachRunAppendsItsMarkerAndKeepsEarlierLines) {
  const auto dir = root_ / "logs" / "io.trovena.desktop";
  const auto file = dir / "desktop.log";
  // The child compares log_path() itself and reports through its exit code, because nothing it
  // holds in memory reaches the parent.
  const auto run = [&](const char* message) {
    logging::init(dir);
    logging::log(message);
    ::_exit(logging::log_path() == file ? 0 : 1);
  };
  // The third argument is a pattern searched for in the child's standard error, so this also shows
  // that a message goes there and not only to the file.
  EXPECT_EXIT(run("first run"), ::testing::ExitedWithCode(0), "first run");
  EXPECT_EXIT(run("second run"), ::testing::ExitedWithCode(0), "second run");

  std::vector<std::string> messages;
  for (const auto& line : lines_of(file)) messages.push_back(message_of(line));
  const auto marker = "--- log opened at " + file.string() + " ---";
  EXPECT_EQ(messages, (std::vector<std::string>{marker, "first run", marker, "second run"}));
}

TEST_F(LogFile, WithoutAFileMessagesStillReachStandardError) {
  // A plain file in place of a parent folder makes the open fail whatever rights the user has. The
  // temporary stream closes at the end of the statement, so the file exists before the child
  // starts.
  std::ofstream(root_ / "plain") << "not a folder";
  const auto dir = root_ / "plain" / "logs";
  const auto run = [&] {
    logging::init(dir);
    logging::log("still logging");
    ::_exit(logging::log_path() ? 1 : 0);
  };
  EXPECT_EXIT(
      run(), ::testing::ExitedWithCode(0),
      "failed to open log file " + (dir / "desktop.log").string() + ": Not a directory\nstill logging\n");
}

TEST_F(LogFile, TheFirstFileOpenedStays) {
  const auto first = root_ / "a";
  const auto second = root_ / "b";
  const auto run = [&] {
    logging::init(first);
    // The second call still creates its file, but the log stays with the first. The marker naming
    // the second path therefore lands in the first file, and the second stays at 0 bytes.
    logging::init(second);
    logging::log("after both");
    ::_exit(logging::log_path() == first / "desktop.log" ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
  std::vector<std::string> messages;
  for (const auto& line : lines_of(first / "desktop.log")) messages.push_back(message_of(line));
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "--- log opened at " + (first / "desktop.log").string() + " ---",
                          "--- log opened at " + (second / "desktop.log").string() + " ---", "after both"}));
  EXPECT_EQ(fs::file_size(second / "desktop.log"), 0u);
}

// Entries carry their own times, so 2345 ms must appear as 2.345 and not as the time of writing.
// The empty batch between them adds no line, which leaves four: the marker, the two entries and
// "after".
TEST_F(LogFile, EntriesWrittenTogetherReadAsLinesLoggedOneByOne) {
  const auto at = [](long long millis) { return system_clock::time_point(milliseconds(millis)); };
  const auto run = [&] {
    logging::init(root_);
    const std::vector<logging::Entry> entries{{at(1000), "first"}, {at(2345), "second"}};
    logging::log_entries(entries);
    logging::log_entries({});
    logging::log("after");
    ::_exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "first\nsecond\nafter\n");
  const auto lines = lines_of(root_ / "desktop.log");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "1.000 first");
  EXPECT_EQ(lines[2], "2.345 second");
  EXPECT_EQ(message_of(lines[3]), "after");
}

TEST_F(LogFile, LinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 250;
  const auto run = [&] {
    logging::init(root_);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        for (int n = 0; n < kLines; ++n)
          logging::log("thread " + std::to_string(t) + " line " + std::to_string(n));
      });
    }
    // _exit ends the process without waiting for its threads, so they are joined first or lines
    // would be missing.
    for (auto& thread : threads) thread.join();
    ::_exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");

  const auto lines = lines_of(root_ / "desktop.log");
  // One marker and 4 × 250 messages make 1001 lines; a lost or split line changes the count.
  ASSERT_EQ(lines.size(), 1u + kThreads * kLines);
  // The pattern covers the whole line, so two messages run together fail even if the count happens
  // to be right. The order between threads is left open.
  const std::regex whole(R"(^\d+\.\d{3} thread \d line \d+$)");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], whole)) << lines[i];
}

}  // namespace
