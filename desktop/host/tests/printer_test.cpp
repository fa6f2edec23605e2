// The pure parts of label printing: which options a label gets, what `lp` is given, and what is read
// from the output of `lp` and `lpstat`.
#include "printer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Strings = std::vector<std::string>;

// These tests hand plain values to the functions of `printer` and compare the full result, without
// starting a tool or sharing state. Together they follow a label: the options chosen for its
// profile go into the arguments of lp, lp's output yields the job id, and that id selects the
// job's lines in the output of lpstat. The last test covers how such text and queue names are put
// into messages. This helper sets the two option lists that matter to the choice; the other fields
// are fillers.
config::DesktopPrinterConfig printer_with(Strings print_options, std::map<std::string, Strings> by_profile) {
  config::DesktopPrinterConfig printer;
  printer.external_id = "p";
  printer.name = "P";
  printer.system_name = "Q";
  printer.print_options = std::move(print_options);
  printer.print_options_by_label_profile = std::move(by_profile);
  return printer;
}

TEST(PrintOptions, TheBuiltInListsAreExact) {
  // The order is part of the check, and the rolls below are derived from this list by position: 1
  // is the media, 2 the page size, 3 the media name and 6 the tape length. An entry added before
  // these shifts them.
  const Strings continuous_29x15 = {
      "document-format=application/pdf",
      "media=29mm",
      "PageSize=Custom.29x15mm",
      "com.apple.print.PageToPaperMappingMediaName=29mm",
      "com.apple.print.PageToPaperMappingAllowScalingUp..b.=true",
      "com.apple.print.PageToPaperMappingType..n.=1",
      "BrTapeLength=15",
      "BrMargin=3.0",
      "BrCutLabel=1",
      "BrBiDiPrint=ON",
      "BrHalftonePattern=BrErrorDiffusion",
      "BrMultiColor=BrMultiColorMonochrome",
      "BrResolution=BrSpeed300x300dpi",
      "BrAutoTapeCut=ON",
      "BrCutAtEnd=ON",
      "BrRemoveBlkSpace=OFF",
      "ColorModel=Gray",
      "print-color-mode=monochrome",
      "printer-resolution=300dpi",
      "Resolution=300x300dpi",
      "BRMonoColor=Mono",
      "BRPrintQuality=Black",
      "sides=one-sided",
  };
  // Unlike the continuous list, this one has no margin, automatic cut, cut at end or blank removal
  // entries. The tape length is 53.8 although the profile id says 54mm, so it cannot be derived
  // from the id.
  const Strings die_cut = {
      "document-format=application/pdf",
      "media=DC01",
      "PageSize=DC01",
      "com.apple.print.PageToPaperMappingMediaName=DC01",
      "com.apple.print.PageToPaperMappingAllowScalingUp..b.=true",
      "com.apple.print.PageToPaperMappingType..n.=1",
      "BrTapeLength=53.8",
      "BrCutLabel=1",
      "BrBiDiPrint=ON",
      "BrHalftonePattern=BrErrorDiffusion",
      "BrMultiColor=BrMultiColorMonochrome",
      "BrResolution=BrSpeed300x300dpi",
      "ColorModel=Gray",
      "print-color-mode=monochrome",
      "printer-resolution=300dpi",
      "Resolution=300x300dpi",
      "BRMonoColor=Mono",
      "BRPrintQuality=Black",
      "sides=one-sided",
  };
  // An empty list and an empty map count as not configured, which lets the built-in lists show
  // through.
  const auto plain = printer_with({}, {});
  EXPECT_THAT(printer::options_for_label_profile(plain, "brother_ql_29mm_continuous_15mm"),
              ElementsAreArray(continuous_29x15));
  EXPECT_THAT(printer::options_for_label_profile(plain, "brother_ql_17mm_54mm_die_cut"),
              ElementsAreArray(die_cut));

  // The other two continuous rolls differ only in media, page size and tape length.
  struct Roll {
    std::string profile, media, page_size, tape_length;
  };
  for (const auto& roll : {Roll{"brother_ql_50mm_continuous_18mm", "50mm", "Custom.50x18mm", "18"},
                           Roll{"brother_ql_29mm_continuous_29mm", "29mm", "Custom.29x29mm", "29"}}) {
    // For "brother_ql_50mm_continuous_18mm" this gives media=50mm, PageSize=Custom.50x18mm and
    // BrTapeLength=18. The media is written twice, at positions 1 and 3, and both have to change.
    Strings expected = continuous_29x15;
    expected[1] = "media=" + roll.media;
    expected[2] = "PageSize=" + roll.page_size;
    expected[3] = "com.apple.print.PageToPaperMappingMediaName=" + roll.media;
    expected[6] = "BrTapeLength=" + roll.tape_length;
    EXPECT_THAT(printer::options_for_label_profile(plain, roll.profile), ElementsAreArray(expected))
        << roll.profile;
  }
}

TEST(PrintOptions, TheFirstListThatAppliesWins) {
  // Has both kinds of list, so the profile named in the map shows which of them goes first.
  const auto configured =
      printer_with({"sides=one-sided"}, {{"brother_ql_29mm_continuous_15mm", {"ColorModel=Gray"}}});
  const auto plain = printer_with({}, {});
  const auto by_profile_only = printer_with({}, {{"custom", {"a=1", "b=two words"}}});
  struct Case {
    // Points to one of the printers above, which several cases share.
    const config::DesktopPrinterConfig* printer;
    std::string profile;
    Strings options;
  };
  // The last three cases are near misses: a capital letter or a trailing blank is enough for a
  // profile to be unknown. That gives an empty list and no error.
  const Case cases[] = {
      // A per-profile list replaces both the printer's list and the built-in one.
      {&configured, "brother_ql_29mm_continuous_15mm", {"ColorModel=Gray"}},
      // The printer's list replaces the built-in one for every other profile, known or not.
      {&configured, "brother_ql_29mm_continuous_29mm", {"sides=one-sided"}},
      {&configured, "custom", {"sides=one-sided"}},
      // Lists are used as they stand.
      {&by_profile_only, "custom", {"a=1", "b=two words"}},
      // Profile ids match exactly.
      {&plain, "Brother_ql_17mm_54mm_die_cut", {}},
      {&plain, "brother_ql_29mm_continuous_29mm ", {}},
      {&by_profile_only, "Custom", {}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(printer::options_for_label_profile(*c.printer, c.profile), ElementsAreArray(c.options))
        << c.profile;
  }
}

// The arguments are separate strings and pass through no shell, so blanks in the queue name or in
// an option need no quotes.
TEST(LpArguments, CopiesOptionsAndFile) {
  struct Case {
    std::int64_t copies;
    std::string count;
  };
  // Copies are raised to at least 1 and have no upper limit here; the two extreme values show that
  // neither end overflows.
  for (const auto& c : {Case{2, "2"}, Case{1, "1"}, Case{0, "1"}, Case{-3, "1"}, Case{INT64_MIN, "1"},
                        Case{INT64_MAX, "9223372036854775807"}}) {
    EXPECT_THAT(printer::lp_file_args("Q", c.copies, {}, "/tmp/x.pdf"),
                ElementsAre("-d", "Q", "-n", c.count, "/tmp/x.pdf"))
        << c.copies;
  }
  // Each option gets a -o of its own. "c=d e=f" stays a single argument, and "x", which has no
  // equals sign, is passed on unchanged.
  EXPECT_THAT(printer::lp_file_args("Label Printer", 1, {"a=b", "c=d e=f", "x"}, "/tmp/d/trovena-label.pdf"),
              ElementsAre("-d", "Label Printer", "-n", "1", "-o", "a=b", "-o", "c=d e=f", "-o", "x",
                          "/tmp/d/trovena-label.pdf"));
  // The byte 0xFF is not valid UTF-8 and becomes U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(printer::lp_file_args("Q", 1, {}, "/tmp/\xff.pdf").back(), "/tmp/\xef\xbf\xbd.pdf");
}

TEST(LpOutput, TheJobIdFollowsTheWordIs) {
  struct Case {
    std::string output;
    // nullopt means that no id was found; an empty string means that one was found but consisted
    // of full stops alone.
    std::optional<std::string> job_id;
  };
  // The first whole word "is" counts, in lower case, and the word after it is the id without its
  // trailing full stops. "this is it is not" therefore gives "it", and the "is" inside "this" or
  // "island" does not count. Words are split at Unicode blanks as well, here U+00A0 and U+3000. If
  // nothing follows "is", there is no id.
  const Case cases[] = {
      {"request id is Labels-12 (1 file(s))\n", "Labels-12"},
      {"request id is Labels-12.\n", "Labels-12"},
      {"request id is Labels-12...", "Labels-12"},
      {"request\tid\u00a0is\u3000Labels-7\r\n", "Labels-7"},
      {"this is it is not", "it"},
      {"request id is ...", ""},
      {"request id is", std::nullopt},
      {"request id is   \n", std::nullopt},
      {"queued as Labels-3", std::nullopt},
      {"request id IS Labels-3", std::nullopt},
      {"this island is", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(printer::parse_lp_job_id(c.output), c.job_id) << c.output;
}

TEST(LpstatOutput, TheJobBlockIsItsHeaderAndTabbedDetails) {
  // The id is followed by a run of blanks. A header has to match the id up to such a blank, which
  // is why "Labels-123" is not taken for "Labels-12".
  const std::string header = "Labels-12               user              1024   Mon 01 Jan 2026 10:00:00";
  const std::string other = "Labels-13               user              1024   Mon 01 Jan 2026 10:00:01";
  struct Case {
    std::string name;
    std::string output;
    std::string block;
  };
  // The block starts at the job's header and takes the lines that begin with a tab and hold more
  // than blanks. Tabs stay in the result; carriage returns and the final line feed do not.
  // "Status: " without a value is still a detail line, while a tab followed by blanks ends the
  // block, so "later" is lost in that case. A further header for the same job discards what was
  // collected so far.
  const Case cases[] = {
      {"no job", "", ""},
      {"only other jobs", other + "\n\tStatus: x\n", ""},
      {"a job id that is only a prefix", "Labels-123  user 1024\n\tqueued\n", ""},
      {"header and details", header + "\n\tStatus: \n\tAlerts: none\n\tqueued for Labels\n",
       header + "\n\tStatus: \n\tAlerts: none\n\tqueued for Labels"},
      {"carriage returns and no final line feed", header + "\r\n\tqueued for Labels\r\n\tAlerts: none",
       header + "\n\tqueued for Labels\n\tAlerts: none"},
      {"other jobs before it", other + "\n\tqueued\n" + header + "\n\tqueued for Labels\n",
       header + "\n\tqueued for Labels"},
      {"the next job ends it", header + "\n\tqueued for Labels\n" + other + "\n\tmore\n",
       header + "\n\tqueued for Labels"},
      {"a blank line ends it", header + "\n\tfirst\n\t  \n\tlater\n", header + "\n\tfirst"},
      {"a line without a tab ends it", header + "\n\tfirst\n  second\n\tthird\n", header + "\n\tfirst"},
      {"a second header starts again", header + "\n\tfirst\n" + header + " again\n\tsecond\n",
       header + " again\n\tsecond"},
  };
  for (const auto& c : cases) EXPECT_EQ(printer::lpstat_job_block(c.output, "Labels-12"), c.block) << c.name;
  // An empty job id (lp wrote "is" and full stops) looks for a line that begins with a blank.
  EXPECT_EQ(printer::lpstat_job_block("Labels-1 x\n x\n\ty\n", ""), " x\n\ty");
}

TEST(LpstatOutput, QueueListSkipsBlankLinesAndKeepsOrderAndDuplicates) {
  using printer::SystemPrinter;
  // Trimming takes the tab before "Office" and the blank and carriage return after "Labels", so
  // both spellings of "Office" give equal entries.
  EXPECT_THAT(printer::parse_system_printers("Office\n\n   \nLabels \r\n\tOffice\nZebra"),
              ElementsAre(SystemPrinter{"Office"}, SystemPrinter{"Labels"}, SystemPrinter{"Office"},
                          SystemPrinter{"Zebra"}));
  EXPECT_THAT(printer::parse_system_printers(""), testing::IsEmpty());
  EXPECT_THAT(printer::parse_system_printers("\n"), testing::IsEmpty());
}

TEST(MessageText, OneLineAndQuotedNames) {
  // Each run of blanks, line feeds and tabs becomes one space, as does one with U+2003 in it, and
  // the ends are trimmed.
  EXPECT_EQ(printer::one_line("  Labels-1  user\n\tStatus: \n\tStopped \u2003 now\r\n"),
            "Labels-1 user Status: Stopped now");
  EXPECT_EQ(printer::one_line(" \n\t"), "");
  struct Case {
    std::string name;
    std::string literal;
  };
  const Case cases[] = {
      {"Labels", "\"Labels\""},
      {"Label \"QL\"", "\"Label \\\"QL\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"Labels ", "\"Labels \""},
      {"t\tr\rn\n0", "\"t\\tr\\rn\\n0\""},
      {std::string("nul\0", 4), "\"nul\\0\""},
      {"esc\x1b del\x7f c1\xc2\x85", "\"esc\\u{1b} del\\u{7f} c1\\u{85}\""},
      {"caf\xc3\xa9 \xe2\x80\x83", "\"caf\xc3\xa9 \xe2\x80\x83\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(printer::string_literal(c.name), c.literal);
}

}  // namespace
