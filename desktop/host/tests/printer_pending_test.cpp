// A job that stays queued: the print gives up after the time limit of 20 seconds. In an executable of
// its own so that its wait runs beside the other tests.
#include "printer_stub_tools.h"

#include <gmock/gmock.h>

namespace {

using PendingJob = printer_test::StubToolsTest;

TEST_F(PendingJob, StillQueuedAtTheDeadlineFails) {
  write_config({{"printing",
                 {{"printers",
                   {{{"external_id", "labels"},
                     {"name", "Labels"},
                     {"system_name", "Labels"},
                     {"supported_label_profile_ids", {"custom"}}}}}}}});
  answer("lpstat-e.out", "Labels\n");
  answer("lp.out", "request id is Labels-1 (1 file(s))\n");
  answer("lpstat-W.out", "Labels-1   user   615   Mon 01 Jan 2026\n\tqueued for Labels\n");

  auto result =
      call("print_desktop_label_pdf",
           printer_test::print_request("labels", "custom", base64::encode(printer_test::label_pdf())));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(
      result.error(),
      "CUPS job Labels-1 is still pending after 20s: Labels-1 user 615 Mon 01 Jan 2026 queued for Labels");
  // One poll at once, then at most one every half second until the deadline.
  EXPECT_THAT(calls("lpstat-W").size(), testing::AllOf(testing::Ge(2u), testing::Le(41u)));
  EXPECT_THAT(temp_entries(), testing::IsEmpty());
}

}  // namespace
