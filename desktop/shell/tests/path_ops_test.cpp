// Path operations on text, checked against what Node's path.posix answers for the same input.
#include "shell/path_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace path = shell::path;

// A ".." removes the name before it, is kept at the start of a relative path and vanishes at the
// root: "../../a/./b/" gives "../../a/b/", but "/../x" gives "/x". When nothing is left the result
// is ".", or "./" if the input ended in a slash.
TEST(PathOps, NormalizeAppliesDotsAndKeepsATrailingSlash) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {"a/..", "."},
      {"a/../", "./"},
      {"./", "./"},
      {"..", ".."},
      {".", "."},
      {"/foo/bar//baz/asdf/quux/..", "/foo/bar/baz/asdf"},
      {"../../a/./b/", "../../a/b/"},
      {"/../x", "/x"},
      {"a//b/./c/", "a/b/c/"},
      {"/a/b/../../..", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(path::normalize(c.in), c.out) << c.in;
}

TEST(PathOps, JoinAndResolve) {
  // An absolute part is just another piece to join, while resolve starts again from it. For "/a",
  // "b", "/c", "d/.." join gives "/a/b/c"; resolve drops all before "/c" and d cancels out,
  // leaving "/c".
  struct Case {
    std::vector<std::string> parts;
    std::string_view joined, resolved;
  } cases[] = {
      {{"/a", "b", "../c"}, "/a/c", "/a/c"},
      {{"a", ""}, "a", "/work/a"},
      {{"", ""}, ".", "/work"},
      {{"/", "/x/"}, "/x/", "/x"},
      {{"a", "/b"}, "a/b", "/b"},
      {{"/a", "b", "/c", "d/.."}, "/a/b/c", "/c"},
      {{}, ".", "/work"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path::join(c.parts), c.joined) << testing::PrintToString(c.parts);
    // The folder "/work" counts only when no part is absolute, and the result loses its trailing
    // slash.
    EXPECT_EQ(path::resolve(c.parts, "/work"), c.resolved) << testing::PrintToString(c.parts);
  }
}

TEST(PathOps, DirnameBasenameExtname) {
  // Trailing slashes are ignored, so "/a/b/" has the parent "/a".
  struct Dir {
    std::string_view in, out;
  } dirs[] = {{"", "."},    {"/", "/"},  {"//a", "//"},  {"/a/b/", "/a"}, {"a", "."},
              {"a/b", "a"}, {"/a", "/"}, {"a/b//", "a"}, {"./a", "."}};
  for (const auto& c : dirs) EXPECT_EQ(path::dirname(c.in), c.out) << c.in;

  // The extension is cut only where the name ends in it: ".md" leaves "a.txt" whole.
  struct Base {
    std::string_view in, ext, out;
  } bases[] = {{"/a/b.txt", "", "b.txt"},
               {"/a/b.txt", ".txt", "b"},
               {"b.txt", "b.txt", ""},
               {"/a/b/", "", "b"},
               {"/", "", ""},
               {"", "", ""},
               {"a.tar.gz", ".gz", "a.tar"},
               {"a.txt", ".md", "a.txt"},
               {"x", "longer", "x"}};
  for (const auto& c : bases) EXPECT_EQ(path::basename(c.in, c.ext), c.out) << c.in << " " << c.ext;

  // A dot that begins the name starts no extension, so ".index" has none while ".a.b" has ".b". A
  // dot in a parent folder does not count.
  struct Ext {
    std::string_view in, out;
  } exts[] = {{"index.html", ".html"}, {"index.coffee.md", ".md"},
              {"index.", "."},         {".index", ""},
              {"index", ""},           {"..", ""},
              {"a/b.c/d", ""},         {".a.b", ".b"},
              {"/x/y.z/", ".z"}};
  for (const auto& c : exts) EXPECT_EQ(path::extname(c.in), c.out) << c.in;

  EXPECT_TRUE(path::is_absolute("/x"));
  EXPECT_FALSE(path::is_absolute("x/y"));
  EXPECT_FALSE(path::is_absolute(""));
}

}  // namespace
