// Names of downloaded files: made safe for the download folder, numbered when taken.
#include "shell/downloads.h"

#include <gtest/gtest.h>

namespace {

// What follows the last slash or backslash is kept, control characters are dropped and outer
// spaces trimmed. A result that is empty, `.` or `..` becomes `download`; a leading dot, as in
// `.bashrc`, stays.
TEST(DownloadNames, SuggestedNamesAreCutToOneSafeSegment) {
  struct Case {
    std::string_view suggested, name;
  } cases[] = {
      {"export-7.zip", "export-7.zip"},
      {"../../.bashrc", ".bashrc"},
      {"a/b\\c.txt", "c.txt"},
      {"bad\nname\x01.zip", "badname.zip"},
      {"  padded.pdf  ", "padded.pdf"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"dir/", "download"},
      {"Überblick 2024.csv", "Überblick 2024.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::safe_file_name(c.suggested), c.name) << c.suggested;
}

// Number 1 means the name unchanged, so numbering starts at 2. The number goes before the last dot
// only, and a dot at the very start, as in `.profile`, does not begin an extension.
TEST(DownloadNames, TakenNamesGetANumberBeforeTheExtension) {
  struct Case {
    std::string_view name;
    unsigned n;
    std::string_view out;
  } cases[] = {
      {"export.zip", 1, "export.zip"},       {"export.zip", 2, "export (2).zip"},
      {"export.zip", 12, "export (12).zip"}, {"archive.tar.gz", 2, "archive.tar (2).gz"},
      {"README", 3, "README (3)"},           {".profile", 2, ".profile (2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::numbered_file_name(c.name, c.n), c.out) << c.name << c.n;
}

}  // namespace
