// Putting a bridge message back together from the slices of its long strings: the same value as the
// whole message's text, and every sequence that is out of order, cut off or malformed refused with
// nothing left held.
#include "shell/message_slices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using shell::MessageSlices;

// One call to add. The sequence tells one message from the next, and the part is the position of
// the string's path in the list given to finish. Slices that repeat a part are appended to it: {4,
// 0, "first"}, {4, 1, "sec"}, {4, 1, "ond"} give part 0 "first" and part 1 "second".
struct Slice {
  std::int64_t sequence;
  std::int64_t part;
  std::string text;
};

TEST(MessageSlices, PutsEachStringBackInItsPlace) {
  const std::string big(3 << 20, 'A');
  struct Case {
    const char* what;
    std::vector<Slice> slices;
    std::string message;
    // JSON text with one path per part, in part order. A path lists object keys and array indexes
    // from the root down to the null that the part replaces.
    std::string paths;
    json expected;
  };
  // The text with a NUL needs its explicit lengths, since a string made from the bare literal
  // would end at the NUL: 3 bytes in the first slice, then 2 for the accented letter and 4 for the
  // emoji, 9 in the result. The last case cuts 3 MiB into 1 and 2 MiB, so slices may differ in
  // size.
  const std::vector<Case> cases = {
      {"one string in three slices",
       {{1, 0, "ab"}, {1, 0, "cd"}, {1, 0, "e"}},
       R"({"cmd":"upload","args":{"request":{"body":{"file":{"filename":"a.png","data":null}}}}})",
       R"([["args","request","body","file","data"]])",
       json::parse(
           R"({"cmd":"upload","args":{"request":{"body":{"file":{"filename":"a.png","data":"abcde"}}}}})")},
      {"two strings, one inside an array",
       {{4, 0, "first"}, {4, 1, "sec"}, {4, 1, "ond"}},
       R"({"cmd":"x","args":{"list":[1,null,{"k":null}]}})",
       R"([["args","list",1],["args","list",2,"k"]])",
       json::parse(R"({"cmd":"x","args":{"list":[1,"first",{"k":"second"}]}})")},
      {"a bytes payload at the message's root",
       {{2, 0, "AAEC"}},
       R"({"cmd":"shell:image_from_bytes","bytes":null})",
       R"([["bytes"]])",
       json::parse(R"({"cmd":"shell:image_from_bytes","bytes":"AAEC"})")},
      {"text with NUL and non-ASCII characters kept byte for byte",
       {{3, 0, std::string("a\0b", 3)}, {3, 0, "\xC3\xA9\xF0\x9F\x98\x80"}},
       R"({"cmd":"x","args":{"t":null}})",
       R"([["args","t"]])",
       json{{"cmd", "x"}, {"args", {{"t", std::string("a\0b\xC3\xA9\xF0\x9F\x98\x80", 9)}}}}},
      {"a string of megabytes",
       {{5, 0, big.substr(0, 1 << 20)}, {5, 0, big.substr(1 << 20)}},
       R"({"cmd":"x","args":{"data":null}})",
       R"([["args","data"]])",
       json{{"cmd", "x"}, {"args", {{"data", big}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MessageSlices slices;
    // The last argument is the announced length of the part; 0 reserves nothing in particular. A
    // slice refused here ends the whole test, as finish would then be judged on incomplete input.
    for (const auto& slice : c.slices) ASSERT_TRUE(slices.add(slice.sequence, slice.part, slice.text, 0));
    // Checked before finish so that the zero below means memory was released, not that the count
    // never moved.
    EXPECT_GT(slices.held(), 0u);
    auto whole = slices.finish(c.slices.front().sequence, c.message, c.paths);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(*whole, c.expected);
    EXPECT_EQ(slices.held(), 0u);
  }
}

// The message's text may give a member twice, with a long string in its place or elsewhere: the
// value keeps the last, and the repetitions are listed for the call's readers.
TEST(MessageSlices, ListsTheMembersTheMessageRepeats) {
  MessageSlices slices;
  ASSERT_TRUE(slices.add(1, 0, "long", 0));
  // A pointer left in the list beforehand shows that finish replaces the caller's list instead of
  // adding to it.
  std::vector<json::json_pointer> repeated{json::json_pointer("/left/over")};
  // The member k is first 1 and then null. Its path leads to the last one, so the null takes
  // "long". The null body has no path and stays null.
  auto whole = slices.finish(
      1,
      R"({"cmd":"x","args":{"request":{"method":"GET","body":null,"method":"DELETE"},"m":{"k":1,"k":null}}})",
      R"([["args","m","k"]])", repeated);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(
      *whole,
      json::parse(R"({"cmd":"x","args":{"request":{"method":"DELETE","body":null},"m":{"k":"long"}}})"));
  std::vector<std::string> pointers;
  for (const auto& pointer : repeated) pointers.push_back(pointer.to_string());
  EXPECT_EQ(pointers, (std::vector<std::string>{"/args/request/method", "/args/m/k"}));

  // A sequence refused lists nothing.
  EXPECT_FALSE(slices.finish(1, R"({"cmd":"x","cmd":"y"})", "[]", repeated));
  // The two pointers of the successful call must be gone, and the repeated cmd of the refused text
  // must not appear either.
  EXPECT_TRUE(repeated.empty());
}

TEST(MessageSlices, ReservesTheAnnouncedLength) {
  MessageSlices slices;
  ASSERT_TRUE(slices.add(1, 0, "abc", 8 << 20));
  // Three characters have arrived but 8 MiB are counted, so held reports the reserved room and not
  // just the text received.
  EXPECT_GE(slices.held(), std::size_t{8} << 20);
  // A part's announced length is a hint, not a bound.
  ASSERT_TRUE(slices.add(1, 1, "abc", 2));
  // Part 1 announced 2 characters and gets 3 + 5 = 8, which must all be kept.
  ASSERT_TRUE(slices.add(1, 1, "defgh", 0));
  auto whole = slices.finish(1, R"({"cmd":"x","args":[null,null]})", R"([["args",0],["args",1]])");
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ((*whole)["args"], json::parse(R"(["abc","abcdefgh"])"));
}

TEST(MessageSlices, RefusesAndFreesWhatIsNotAWholeSequence) {
  // The places to fill are a, b and list[0]. The member s already holds a string, for the cases
  // that aim at an occupied place.
  const std::string message = R"({"cmd":"x","args":{"a":null,"b":null,"s":"kept","list":[null]}})";
  struct Case {
    const char* what;
    std::vector<Slice> slices;
    // The sequence handed to finish, kept apart from that of the slices so that the two can
    // disagree.
    std::int64_t finished;
    std::string message;
    std::string paths;
  };
  // Each case spoils one thing in an otherwise complete message. The list has one element, so
  // index 1 is already past its end, and the key "0" does not pass for index 0. A place can be
  // filled once, so a second part for a is refused.
  const std::vector<Case> cases = {
      {"finished under another sequence", {{1, 0, "x"}}, 2, message, R"([["args","a"]])"},
      {"fewer paths than parts", {{1, 0, "x"}, {1, 1, "y"}}, 1, message, R"([["args","a"]])"},
      {"more paths than parts", {{1, 0, "x"}}, 1, message, R"([["args","a"],["args","b"]])"},
      {"a path to a missing member", {{1, 0, "x"}}, 1, message, R"([["args","c"]])"},
      {"a path to a place that holds a value", {{1, 0, "x"}}, 1, message, R"([["args","s"]])"},
      {"a path through a string", {{1, 0, "x"}}, 1, message, R"([["args","s","t"]])"},
      {"an index past the end", {{1, 0, "x"}}, 1, message, R"([["args","list",1]])"},
      {"an index into an object", {{1, 0, "x"}}, 1, message, R"([["args",0]])"},
      {"a negative index", {{1, 0, "x"}}, 1, message, R"([["args","list",-1]])"},
      {"a key into an array", {{1, 0, "x"}}, 1, message, R"([["args","list","0"]])"},
      {"two parts for one place", {{1, 0, "x"}, {1, 1, "y"}}, 1, message, R"([["args","a"],["args","a"]])"},
      {"paths that are not an array of paths", {{1, 0, "x"}}, 1, message, R"({"args":"a"})"},
      {"a path that is not an array", {{1, 0, "x"}}, 1, message, R"(["args"])"},
      {"paths that are not JSON", {{1, 0, "x"}}, 1, message, R"([["args","a"])"},
      {"a message that is not JSON", {{1, 0, "x"}}, 1, R"({"cmd":"x","args":{"a":nul})", R"([["args","a"]])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MessageSlices slices;
    for (const auto& slice : c.slices)
      ASSERT_TRUE(slices.add(slice.sequence, slice.part, slice.text, 1 << 20));
    EXPECT_FALSE(slices.finish(c.finished, c.message, c.paths));
    // Every slice announced 1 MiB, so a buffer kept after the refusal would show in this count.
    EXPECT_EQ(slices.held(), 0u);
    // Nothing of it is left to finish.
    EXPECT_FALSE(slices.finish(c.slices.front().sequence, message, R"([["args","a"]])"));
  }
}

TEST(MessageSlices, RefusesSlicesOutOfOrder) {
  struct Case {
    const char* what;
    std::vector<Slice> accepted;
    Slice refused;
  };
  // A sequence starts at part 0, and from there the part stays the same or rises by one. After {1,
  // 0}, both {1, 0} and {1, 1} would continue the sequence, while {1, 2} leaves a gap.
  const std::vector<Case> cases = {
      {"a sequence that begins past its first part", {}, {1, 1, "x"}},
      {"a part skipped", {{1, 0, "x"}}, {1, 2, "y"}},
      {"an earlier part again", {{1, 0, "x"}, {1, 1, "y"}}, {1, 0, "z"}},
      {"another sequence that begins past its first part", {{1, 0, "x"}}, {2, 1, "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MessageSlices slices;
    for (const auto& slice : c.accepted)
      ASSERT_TRUE(slices.add(slice.sequence, slice.part, slice.text, 1 << 20));
    EXPECT_FALSE(slices.add(c.refused.sequence, c.refused.part, c.refused.text, 1 << 20));
    // A refused slice also costs the parts accepted before it. In the last case that is the text
    // of sequence 1, although the bad slice belonged to sequence 2.
    EXPECT_EQ(slices.held(), 0u);
    EXPECT_FALSE(slices.finish(c.refused.sequence, R"({"cmd":"x","args":{"a":null}})", R"([["args","a"]])"));
  }
}

TEST(MessageSlices, ANewSequenceReplacesOneCutOff) {
  MessageSlices slices;
  ASSERT_TRUE(slices.add(1, 0, std::string(1 << 20, 'a'), 0));
  ASSERT_TRUE(slices.add(2, 0, "b", 0));
  // Only "b" is left of the two sequences. A count still at 1 MiB would mean that the buffer of
  // the abandoned sequence was kept.
  EXPECT_LT(slices.held(), std::size_t{1} << 20);
  // Sequence 1 was replaced, so it cannot be finished any more. A refused finish frees what is
  // held, which is why the next step starts afresh with sequence 3.
  EXPECT_FALSE(slices.finish(1, R"({"cmd":"x","args":{"a":null}})", R"([["args","a"]])"));
  ASSERT_TRUE(slices.add(3, 0, "c", 0));
  auto whole = slices.finish(3, R"({"cmd":"x","args":{"a":null}})", R"([["args","a"]])");
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ((*whole)["args"]["a"], "c");

  // The megabyte gives drop something to free, without a finish or a new sequence doing it.
  ASSERT_TRUE(slices.add(4, 0, std::string(1 << 20, 'a'), 0));
  slices.drop();
  EXPECT_EQ(slices.held(), 0u);
}

}  // namespace
