// Printing on a real CUPS: the private scheduler that scripts/with-test-services starts, with a queue
// whose jobs go to /dev/null (CUPS_SERVER and TROVENA_TEST_PRINTER name them).
#include "printer_fixture.h"

#include "printer.h"

#include <support/process.h>

#include <gmock/gmock.h>

namespace {

using printer_test::print_request;
using testing::HasSubstr;
using testing::IsEmpty;

// The output of a CUPS tool, run the same way the host runs it.
std::string run_tool(std::string program, std::vector<std::string> args) {
  // The promise lives on this stack frame and the coroutine holds only a pointer to it, so the
  // function must not return before the future is ready.
  std::promise<std::expected<process::Output, std::string>> done;
  // The lambda captures nothing and takes its data as parameters, because parameters are kept in
  // the coroutine's frame while captures would stay in the lambda object.
  auto run = [](std::string program, std::vector<std::string> args,
                std::promise<std::expected<process::Output, std::string>>* done) -> asio::awaitable<void> {
    done->set_value(co_await process::run(std::move(program), std::move(args)));
  };
  runtime::shared().spawn(run(std::move(program), std::move(args), &done));
  auto output = done.get_future().get();
  // EXPECT is used because ASSERT cannot return from a function with a result. A tool that ran but
  // failed still yields its stdout below; one that gave no output object yields an empty string.
  EXPECT_TRUE(output.has_value() && output->success()) << (output ? output->stderr_text() : output.error());
  return output ? output->stdout_text() : std::string();
}

class PrintOnCups : public printer_test::PrintingTest {
 protected:
  // The environment is checked first, and a skip or failure returns at once, so the test body does
  // not run without a scheduler.
  void SetUp() override {
    const char* server = std::getenv("CUPS_SERVER");
    const char* printer = std::getenv("TROVENA_TEST_PRINTER");
    if (server == nullptr || printer == nullptr) {
      // Under the suite's own services (TROVENA_SERVICES_DIR) their CUPS missing is a fault.
      if (std::getenv("TROVENA_SERVICES_DIR") != nullptr)
        FAIL() << "scripts/with-test-services started no CUPS (CUPS_SERVER, TROVENA_TEST_PRINTER)";
      GTEST_SKIP() << "needs the CUPS of scripts/with-test-services";
    }
    queue = printer;
    // The base class sets `config_dir`, which `write_config` needs, so it has to run before the
    // configuration is written.
    PrintingTest::SetUp();
    // The three printers differ in their queue: the first has the working one, the second one that
    // no test creates, and the third one that its test creates and removes itself.
    write_config({{"printing",
                   {{"printers",
                     {{{"external_id", "labels"},
                       {"name", "Labels"},
                       {"system_name", queue},
                       {"supported_label_profile_ids", {"brother_ql_29mm_continuous_15mm"}}},
                      {{"external_id", "missing"},
                       {"name", "Missing"},
                       {"system_name", "TrovenaMissing"},
                       {"supported_label_profile_ids", {"brother_ql_29mm_continuous_15mm"}}},
                      {{"external_id", "rejecting"},
                       {"name", "Rejecting"},
                       {"system_name", "TrovenaRejecting"},
                       {"supported_label_profile_ids", {"brother_ql_29mm_continuous_15mm"}}}}}}}});
  }

  std::string queue;
};

TEST_F(PrintOnCups, ALabelPrintsAndItsJobLeavesTheQueue) {
  auto listed = call("list_system_printers");
  ASSERT_TRUE(listed.has_value()) << listed.error();
  // The match is on the whole object, so the listed entry must hold `system_name` and no other
  // key.
  EXPECT_THAT(*listed, testing::Contains(nlohmann::json{{"system_name", queue}}));

  // The queue may already hold finished jobs from earlier prints, so the test compares counts
  // before and after instead of expecting a fixed number.
  const auto completed_before = run_tool("lpstat", {"-W", "completed", "-o", queue});
  auto request =
      print_request("labels", "brother_ql_29mm_continuous_15mm", base64::encode(printer_test::label_pdf()));
  request["request"]["copies"] = 2;
  auto result = call("print_desktop_label_pdf", request);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, nullptr);

  // The job went through the queue (with the 23 built-in options) and is no longer in it.
  EXPECT_EQ(run_tool("lpstat", {"-W", "not-completed", "-o", queue}), "");
  const auto completed_after = run_tool("lpstat", {"-W", "completed", "-o", queue});
  // lpstat prints one line per job, and two copies are still a single job, so the count grows by
  // one and not by two.
  EXPECT_EQ(std::ranges::count(completed_after, '\n'), std::ranges::count(completed_before, '\n') + 1);
  EXPECT_THAT(temp_entries(), IsEmpty());
}

// The two refusals come from different places: the host reports a queue it cannot find and lists
// those it can, while for a queue that exists but takes no jobs it passes on lp's own message.
TEST_F(PrintOnCups, QueuesThatCannotTakeTheJob) {
  auto missing = call("print_desktop_label_pdf", print_request("missing", "brother_ql_29mm_continuous_15mm",
                                                               base64::encode(printer_test::label_pdf())));
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error(),
              testing::StartsWith("System printer \"TrovenaMissing\" was not found; available printers: "));
  EXPECT_THAT(missing.error(), HasSubstr(queue));

  // A queue made without -E does not accept jobs: lp itself refuses the file.
  run_tool("lpadmin", {"-p", "TrovenaRejecting", "-v", "file:///dev/null"});
  auto rejected =
      call("print_desktop_label_pdf", print_request("rejecting", "brother_ql_29mm_continuous_15mm",
                                                    base64::encode(printer_test::label_pdf())));
  // The queue is removed before the assertions, since a failing ASSERT leaves the test at once and
  // would leave the queue behind.
  run_tool("lpadmin", {"-x", "TrovenaRejecting"});
  ASSERT_FALSE(rejected.has_value());
  EXPECT_THAT(rejected.error(), testing::StartsWith("lp failed: lp: "));
  EXPECT_THAT(rejected.error(), HasSubstr("not accepting jobs"));
  EXPECT_THAT(temp_entries(), IsEmpty());
}

// In a German session the real lp answers "Anfrage-ID ist …": the host still reads the job id and
// follows the job. The queue is stopped, so the job stays pending where it can be looked at.
TEST_F(PrintOnCups, AJobIsFoundAndFollowedInTheUsersLanguage) {
  run_tool("lpadmin", {"-p", "TrovenaStopped", "-E", "-v", "file:///dev/null"});
  // A disabled queue still accepts jobs but does not print them, which keeps the job pending for
  // the status query.
  run_tool("cupsdisable", {"TrovenaStopped"});
  const auto pdf = root / "label.pdf";
  printer_test::write_file(pdf, printer_test::label_pdf());

  const char* lang = std::getenv("LANG");
  // The value is copied because the pointer from getenv may no longer be valid once setenv changes
  // the variable.
  const std::optional<std::string> saved_lang = lang ? std::optional<std::string>(lang) : std::nullopt;
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LANGUAGE", "de", 1);
  // What the user would see: the tool answers in German here.
  std::promise<std::expected<process::Output, std::string>> german;
  // This run is the control: it calls lp through plain `process::run`. Without a German answer
  // here, a job id found by `print_lp` would prove nothing about the language.
  auto run_german =
      [](std::string pdf,
         std::promise<std::expected<process::Output, std::string>>* done) -> asio::awaitable<void> {
    std::vector<std::string> args = {"-d", "TrovenaStopped", std::move(pdf)};
    done->set_value(co_await process::run("lp", std::move(args)));
  };
  runtime::shared().spawn(run_german(pdf.string(), &german));
  const auto german_answer = german.get_future().get();

  std::promise<std::pair<std::optional<std::string>, std::string>> followed;
  auto print_and_poll =
      [](std::filesystem::path pdf,
         std::promise<std::pair<std::optional<std::string>, std::string>>* done) -> asio::awaitable<void> {
    std::vector<std::string> no_options;
    auto job = co_await printer::print_lp("TrovenaStopped", 1, std::move(no_options), pdf);
    // There are two ways to have no job: the print failed with an error, or it succeeded without
    // yielding a job id. Both leave the first member empty and put the reason in the second.
    if (!job || !*job) {
      done->set_value({std::nullopt, job ? "no job id" : job.error()});
      co_return;
    }
    // The status is asked for while the German settings still hold, so this step is tested under
    // them too.
    auto block = co_await printer::cups_job_status("TrovenaStopped", **job);
    done->set_value({**job, block ? *block : block.error()});
  };
  runtime::shared().spawn(print_and_poll(pdf, &followed));
  const auto [job, block] = followed.get_future().get();

  // Restoring the language and removing the queue come before any assertion, so a failure cannot
  // carry either over into later tests. A LANG that was unset is unset again, not made empty.
  if (saved_lang) {
    setenv("LANG", saved_lang->c_str(), 1);
  } else {
    unsetenv("LANG");
  }
  unsetenv("LANGUAGE");
  // Both the control run and `print_lp` may have left a job in the stopped queue, where it would
  // never finish, so all are cancelled before the queue is deleted.
  run_tool("cancel", {"-a", "TrovenaStopped"});
  run_tool("lpadmin", {"-x", "TrovenaStopped"});

  ASSERT_TRUE(german_answer.has_value()) << german_answer.error();
  EXPECT_THAT(german_answer->stdout_text(), HasSubstr("Anfrage-ID ist TrovenaStopped-"));
  ASSERT_TRUE(job.has_value()) << block;
  EXPECT_THAT(*job, testing::StartsWith("TrovenaStopped-"));
  // The space after the id makes the match exact: a status line for TrovenaStopped-12 does not
  // pass for job TrovenaStopped-1.
  EXPECT_THAT(block, testing::StartsWith(*job + " "));
}

}  // namespace
