// Printing and the queue list against stub lp and lpstat, for the answers of CUPS that a real
// scheduler does not give on demand.
#include "printer_stub_tools.h"

#include "../../support/tests/test_servers.h"
#include "api_client.h"

#include "config.h"
#include "printer.h"

#include <gmock/gmock.h>

#include <set>
#include <thread>

namespace {

using printer_test::print_request;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// These tests send whole commands through `call` and `start` and compare the result, the recorded
// tool calls and what is left in the temporary folder. The stubs answer from files in `control`
// and record their calls there, so a case runs in a fixed order: reset(), then answer() for what
// differs, then the command, then calls(). The order matters because the stub counts the recorded
// polls to pick its next answer. Environment variables, the third kind of shared state, belong to
// the whole process and are put back before a failing assertion can leave the test.
const std::string header = "Labels-1            user            615   Mon 01 Jan 2026 10:00:00 AM UTC";
// Expected messages are built from this form and the stub output from the spaced one above, so the
// two have to be changed together.
const std::string header_line = "Labels-1 user 615 Mon 01 Jan 2026 10:00:00 AM UTC";  // as one_line gives it

// `more` is merged at the top level: a key it holds replaces the default value as a whole. The
// "fallback" printer thus ends up with the profile ids " " and "custom", without the default
// brother_ql one. The default argument is an empty object because update() throws on null.
nlohmann::json printer(std::string external_id, std::string system_name,
                       nlohmann::json more = nlohmann::json::object()) {
  nlohmann::json p = {{"external_id", std::move(external_id)},
                      {"name", "Label printer"},
                      {"system_name", std::move(system_name)},
                      {"supported_label_profile_ids", {"brother_ql_29mm_continuous_15mm", "custom"}}};
  p.update(more);
  return p;
}

// Each printer stands for one situation, and a test picks it by its external id. The id "labels"
// and its queue "Labels" differ in case on purpose: one outcome below asks for the id "Labels" and
// must not find it. In these brace lists nlohmann::json makes an object when every element is
// itself a pair that begins with a string, so the two plain option strings stay an array.
nlohmann::json stored_config() {
  return {{"backend_origin", nullptr},
          {"printing",
           {{"printers",
             {printer("labels", "Labels",
                      {{"print_options_by_label_profile", {{"custom", {"media=29mm x 15mm", "a=b"}}}}}),
              printer("blank", "  "), printer("quote", "Label \"QL\""), printer("trailing", "Labels "),
              printer("dash", "-Labels"), printer("option", "-h"),
              // Blank profile ids and empty option lists in the file count as absent.
              printer("fallback", "Labels",
                      {{"supported_label_profile_ids", {" ", "custom"}},
                       {"print_options", {"sides=one-sided"}},
                       {"print_options_by_label_profile", {{"custom", nlohmann::json::array()}}}})}}}}};
}

// Fixture for prints that reach the stubs. Tests that loop over cases call reset() themselves; the
// others rely on the one in SetUp.
class PrintWithStubs : public printer_test::StubToolsTest {
 protected:
  // The base class has to go first: it sets `control`, which reset() empties, and installs the
  // stubs. reset() leaves `bin` alone, so a stub that a test removes stays removed.
  void SetUp() override {
    StubToolsTest::SetUp();
    payload = base64::encode(printer_test::label_pdf());
    reset();
  }

  // The stored configuration and the stubs' usual answers: two queues (one listed twice), a job
  // that lp names, and a queue without it at the first poll. No calls yet.
  void reset() {
    // This also drops the recorded calls. The stub numbers a poll by counting the files in calls/,
    // so one left over from an earlier case would turn the next first poll into number 2 and make
    // it look for lpstat-W.2.* instead of lpstat-W.1.*.
    std::filesystem::remove_all(control);
    for (const auto& dir : {control, control / "calls", control / "jobs"})
      std::filesystem::create_directories(dir);
    write_config(stored_config());
    answer("lpstat-e.out", "Labels\n\n   \nOffice \nLabels\n");
    // While this file exists the stub lp registers no job of its own in jobs/.
    answer("lp.out", "request id is Labels-1 (1 file(s))\n");
    // The file is empty but has to exist: without it the stub lists the jobs in jobs/. An empty
    // answer means that the job has left the queue, so a print ends well at its first poll.
    answer("lpstat-W.out", "");
  }

  // Expects exactly one lp call since the last reset and checks that the file it got is the label
  // byte for byte. The checks are EXPECT because ASSERT cannot be used in a function that returns
  // a value; without a call the result is empty, so callers check the size before they index it.
  std::vector<std::string> lp_args() {
    auto lp = calls("lp");
    EXPECT_EQ(lp.size(), 1u);
    if (lp.empty()) return {};
    EXPECT_EQ(lp[0].file, printer_test::label_pdf());
    return lp[0].args;
  }

  // The label as base64, made once in SetUp; reset() does not touch it.
  std::string payload;
};

// What lp is given, and the file it gets, for a print that succeeds at the first poll.
TEST_F(PrintWithStubs, CopiesAndOptionsReachLp) {
  // `count` is text because it is compared with the argument after -n.
  struct Case {
    std::string name;
    nlohmann::json copies;  // discarded: absent
    std::string printer;
    std::string count;
    std::vector<std::string> options;
  };
  // The options keep the order of the configuration. "media=29mm x 15mm" has blanks but must
  // arrive as one argument; split at the blanks it would fill three lines of the stub's record.
  const std::vector<std::string> custom = {"-o", "media=29mm x 15mm", "-o", "a=b"};
  // Absent, null and anything below 1 all give one copy. In the last case the profile's own list
  // is empty in the file, so the printer's `print_options` apply.
  const Case cases[] = {
      {"copies absent", nlohmann::json::value_t::discarded, "labels", "1", custom},
      {"copies null", nullptr, "labels", "1", custom},
      {"copies 0", 0, "labels", "1", custom},
      {"copies -3", -3, "labels", "1", custom},
      {"copies 2", 2, "labels", "2", custom},
      {"the printer's list when the profile's is empty", 1, "fallback", "1", {"-o", "sides=one-sided"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    auto request = print_request(c.printer, "custom", payload);
    // A discarded value leaves the request as print_request built it. Null is a value of its own
    // and is sent as such.
    if (!c.copies.is_discarded()) request["request"]["copies"] = c.copies;

    auto result = call("print_desktop_label_pdf", request);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, nullptr);

    auto args = lp_args();
    // Five is the least lp can get: -d, the queue, -n, the count and the file. The check also
    // keeps `args.end() - 1` below from being formed on an empty vector.
    ASSERT_GE(args.size(), 5u);
    std::vector<std::string> expected = {"-d", "Labels", "-n", c.count};
    expected.insert(expected.end(), c.options.begin(), c.options.end());
    // The last argument is left out here because its folder differs from print to print; only its
    // file name is fixed.
    EXPECT_THAT(std::vector(args.begin(), args.end() - 1), ElementsAreArray(expected));
    EXPECT_EQ(std::filesystem::path(args.back()).filename(), "trovena-label.pdf");
    EXPECT_THAT(calls("lpstat-W"), testing::SizeIs(1));
    // The temporary folder has to be gone by the time the command resolves.
    EXPECT_THAT(temp_entries(), IsEmpty());
  }
  // The job is polled on the queue as stored.
  EXPECT_THAT(calls("lpstat-W")[0].args, ElementsAre("-W", "not-completed", "-l", "-o", "Labels"));
  // reset() runs at the start of each case, so after the loop these are the calls of the last one.
  EXPECT_THAT(calls("lpstat-e")[0].args, ElementsAre("-e"));
}

// Every way a print ends, from the request to the last poll. `answers` are the stub files of the case.
TEST_F(PrintWithStubs, OutcomesAndMessages) {
  // The two counts tell how far a print got: 0 and 0 means it ended before lp, 1 and 0 that lp ran
  // but nothing was polled, 1 and 2 that the first poll found the job still pending.
  struct Case {
    std::string name;
    nlohmann::json request;
    std::vector<std::pair<std::string, std::string>> answers;
    std::optional<std::string> error;  // nullopt: resolves with null
    std::size_t lp_calls;
    std::size_t polls;
  };
  const auto valid = print_request("labels", "custom", payload);
  // Copies the valid request and replaces one field, so that a failure can be put down to that
  // field alone.
  auto with = [&](const std::string& key, nlohmann::json value) {
    auto request = valid;
    request["request"][key] = std::move(value);
    return request;
  };
  // Numbered answers shadow the plain ones for one poll. In "still listed once, then gone", poll 1
  // reads lpstat-W.1.out and finds the job; poll 2 has no file of its own, falls back to the empty
  // lpstat-W.out from reset() and ends the print: one lp call, two polls. In "a second header
  // starts the block again", the Stopped line belongs to the block that the second header
  // discards, so the job counts as pending. The blank queue name comes with a payload that is no
  // PDF, which shows which check runs first.
  const Case cases[] = {
      // The request against the stored configuration.
      {"printer id in another case",
       with("printer_external_id", "Labels"),
       {},
       "Configured desktop printer was not found.",
       0,
       0},
      {"profile not enabled",
       with("label_profile_id", "brother_ql_17mm_54mm_die_cut"),
       {},
       "Selected label profile is not enabled for this printer.",
       0,
       0},
      {"a blank profile id is not kept",
       print_request("fallback", " ", payload),
       {},
       "Selected label profile is not enabled for this printer.",
       0,
       0},
      // The payload.
      {"a line feed at the end is trimmed", with("payload_base64", payload + "\n"), {}, std::nullopt, 1, 1},
      {"a line feed inside is not base64",
       with("payload_base64", payload.substr(0, 8) + "\n" + payload.substr(8)),
       {},
       "decode label PDF: invalid byte 0x0A at offset 8",
       0,
       0},
      {"padding is required",
       with("payload_base64", "JVBERi0"),
       {},
       "decode label PDF: invalid length 7 (not a multiple of 4)",
       0,
       0},
      {"four bytes are not a PDF",
       with("payload_base64", base64::encode("%PDF")),
       {},
       "Payload is not a PDF.",
       0,
       0},
      {"not a PDF",
       with("payload_base64", base64::encode("%PS-Adobe-3.0")),
       {},
       "Payload is not a PDF.",
       0,
       0},
      {"the blank queue name is checked first",
       print_request("blank", "custom", base64::encode("text")),
       {},
       "System printer name is required.",
       0,
       0},
      // The queue list.
      {"a queue name with a double quote",
       print_request("quote", "custom", payload),
       {},
       "System printer \"Label \\\"QL\\\"\" was not found; available printers: Labels, Office, Labels",
       0,
       0},
      {"a queue name with a trailing blank",
       print_request("trailing", "custom", payload),
       {},
       "System printer \"Labels \" was not found; available printers: Labels, Office, Labels",
       0,
       0},
      {"no queue at all",
       valid,
       {{"lpstat-e.out", ""}},
       "System printer \"Labels\" was not found; available printers: ",
       0,
       0},
      {"lpstat -e fails",
       valid,
       {{"lpstat-e.out", "Labels\n"},
        {"lpstat-e.err", "  lpstat: Scheduler is not running.\n"},
        {"lpstat-e.status", "1"}},
       "lpstat failed: lpstat: Scheduler is not running.",
       0,
       0},
      // lp.
      {"lp fails",
       valid,
       {{"lp.err", "lp: The printer or class does not exist.\n\xff\n"}, {"lp.status", "1"}},
       "lp failed: lp: The printer or class does not exist.\n\xef\xbf\xbd",
       1,
       0},
      {"lp names no job", valid, {{"lp.out", "queued\n"}}, std::nullopt, 1, 0},
      {"a job id with trailing full stops",
       valid,
       {{"lp.out", "request id is Labels-1...\n"}, {"lpstat-W.1.out", header + "\n\tqueued for Labels\n"}},
       std::nullopt,
       1,
       2},
      // The polls.
      {"the job is still listed once, then gone",
       valid,
       {{"lpstat-W.1.out", "Labels-2 other\n" + header + "\n\tqueued for Labels\n"}},
       std::nullopt,
       1,
       2},
      {"lpstat fails with Unknown: the job is gone",
       valid,
       {{"lpstat-W.status", "1"}, {"lpstat-W.err", "lpstat: Unknown destination \"Labels\".\n"}},
       std::nullopt,
       1,
       1},
      {"lpstat fails with No matching jobs",
       valid,
       {{"lpstat-W.status", "1"}, {"lpstat-W.err", "lpstat: No matching jobs.\n"}},
       std::nullopt,
       1,
       1},
      {"lpstat fails with unknown in lower case",
       valid,
       {{"lpstat-W.status", "1"}, {"lpstat-W.err", "lpstat: unknown failure \n"}},
       "query CUPS queue Labels for job Labels-1: lpstat: unknown failure",
       1,
       1},
      {"lpstat fails after a pending poll",
       valid,
       {{"lpstat-W.1.out", header + "\n\tqueued\n"},
        {"lpstat-W.2.status", "2"},
        {"lpstat-W.2.err", "lpstat: broken\n"}},
       "query CUPS queue Labels for job Labels-1: lpstat: broken",
       1,
       2},
      {"Stopped in a detail line",
       valid,
       {{"lpstat-W.out",
         "Labels-0 other\n\tfine\n" + header + "\n\tStatus: Stopped by user\n\tAlerts: none\n\nlater\n"}},
       "CUPS job Labels-1 did not complete: " + header_line + " Status: Stopped by user Alerts: none",
       1,
       1},
      {"a wrong roll",
       valid,
       {{"lpstat-W.out", header + "\n\tAlerts: Wrong Roll\n"}},
       "CUPS job Labels-1 did not complete: " + header_line + " Alerts: Wrong Roll",
       1,
       1},
      {"printer state reasons name an error",
       valid,
       {{"lpstat-W.out", header + "\n\tprinter-state-reasons=error-media\n"}},
       "CUPS job Labels-1 did not complete: " + header_line + " printer-state-reasons=error-media",
       1,
       1},
      {"a second header starts the block again",
       valid,
       {{"lpstat-W.1.out", header + "\n\tStopped\n" + header + "\n\tqueued again\n"}},
       std::nullopt,
       1,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // Written after reset(), so a case replaces just the answers it names and keeps the usual ones
    // for the rest.
    for (const auto& [file, text] : c.answers) answer(file, text);

    auto result = call("print_desktop_label_pdf", c.request);
    if (c.error) {
      // ASSERT leaves the whole test, not just this case. That is needed here, since error() must
      // not be read from a result that holds a value.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(*result, nullptr);
    }
    EXPECT_EQ(calls("lp").size(), c.lp_calls);
    EXPECT_EQ(calls("lpstat-W").size(), c.polls);
    // Checked after failures as well: a print that breaks off at lp or at a poll must still remove
    // its folder.
    EXPECT_THAT(temp_entries(), IsEmpty());
  }
}

// A queue whose name begins with "-" would reach lp and lpstat as an option (lpstat's "unknown
// option" then reads like a finished job): it is refused before any tool runs, even when listed.
TEST_F(PrintWithStubs, QueueNamesThatReadAsOptionsRunNoTool) {
  struct Case {
    std::string printer;
    std::string error;
  };
  const Case cases[] = {
      {"dash",
       "System printer name \"-Labels\" begins with \"-\", which the CUPS tools would read as an "
       "option."},
      {"option",
       "System printer name \"-h\" begins with \"-\", which the CUPS tools would read as an option."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    reset();
    // With both names in the list, the error cannot stem from a queue that was not found.
    answer("lpstat-e.out", "Labels\n-Labels\n-h\n");
    auto result = call("print_desktop_label_pdf", print_request(c.printer, "custom", payload));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_THAT(calls("lpstat-e"), IsEmpty());
    EXPECT_THAT(calls("lp"), IsEmpty());
    EXPECT_THAT(calls("lpstat-W"), IsEmpty());
    EXPECT_THAT(temp_entries(), IsEmpty());
  }

  // The steps that take a queue refuse it by themselves too.
  const auto run = [](auto step) {
    // The promise lives in this frame and the coroutine gets its address. Waiting on the future
    // below keeps the frame in place until the coroutine has set the value.
    std::promise<std::string> done;
    // The step is a parameter rather than a capture: a coroutine keeps its parameters in its own
    // frame, while captures stay in the lambda object.
    auto task = [](auto step, std::promise<std::string>* done) -> asio::awaitable<void> {
      auto result = co_await step();
      // A step that goes through yields "ran", whatever it returned, so it cannot be mistaken for
      // the refusal.
      done->set_value(result ? std::string("ran") : result.error());
    };
    runtime::shared().spawn(task(step, &done));
    return done.get_future().get();
  };
  const std::string refused =
      "System printer name \"-o\" begins with \"-\", which the CUPS tools would read as an option.";
  EXPECT_EQ(run([] { return printer::cups_job_status("-o", "Labels-1"); }), refused);
  // Capturing `tmp` by reference works because `run` blocks until the step has ended. The label
  // file is not created here; the refusal has to come before it is needed.
  EXPECT_EQ(run([&] { return printer::print_lp("-o", 1, {}, tmp / "label.pdf"); }), refused);
  // The last case above reset the records and ran no tool, so an entry here could come only from
  // these two steps.
  EXPECT_THAT(calls("lp"), IsEmpty());
  EXPECT_THAT(calls("lpstat-W"), IsEmpty());
}

// lp and lpstat answer in the user's language; the host runs them in the C locale, so that in a
// German session a job is still found and followed (a job id missed would report a label that
// never printed as printed).
TEST_F(PrintWithStubs, ToolsRunInTheCLocaleWhateverTheUsersLanguage) {
  // A variable that was not set is kept as nullopt, so that it can be removed again instead of
  // being left as an empty string.
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
    const char* value = std::getenv(name);
    // The text is copied at once, since the pointer from getenv may become invalid when the
    // variable is set below.
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  // LC_ALL has to go because it overrides LANG and LC_MESSAGES; if the machine sets it, the German
  // setting would have no effect and the test would prove nothing.
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
  setenv("LANGUAGE", "de:en", 1);
  unsetenv("LC_ALL");

  // lp names the job itself (in the language it is run in); the job sits in a stopped queue.
  std::filesystem::remove(control / "lp.out");
  // Without these two files the stub lp invents a job and words its answer by the locale. In
  // German it would print "Anfrage-ID ist ...", which lacks the word "is": no job id would be
  // found, nothing would be polled, and the print would succeed where this test expects a failure.
  std::filesystem::remove(control / "lpstat-W.out");
  answer("job-detail", "Status: Stopped by user");
  auto result = call("print_desktop_label_pdf", print_request("labels", "custom", payload));

  // Restored before the first assertion, because a failing ASSERT returns and would leave the
  // German settings to later tests in the process.
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ASSERT_FALSE(result.has_value());
  // The stub names the job after the queue and the print's temporary folder, whose ending is not
  // known here, so the message is checked in parts.
  EXPECT_THAT(result.error(), testing::StartsWith("CUPS job Labels-trovena-print-"));
  EXPECT_THAT(result.error(), testing::HasSubstr(" did not complete: "));
  EXPECT_THAT(result.error(), testing::EndsWith(" Status: Stopped by user"));

  for (const std::string kind : {"lpstat-e", "lp", "lpstat-W"}) {
    SCOPED_TRACE(kind);
    const auto made = calls(kind);
    // Stops here if the count is wrong, since `made[0]` is read next.
    ASSERT_THAT(made, testing::SizeIs(1));
    EXPECT_THAT(made[0].environment, testing::Contains("LC_ALL=C.UTF-8"));
    EXPECT_THAT(made[0].environment, testing::Contains("LANG=C.UTF-8"));
    EXPECT_THAT(made[0].environment, testing::Not(testing::Contains(testing::StartsWith("LANGUAGE="))));
    // The rest of the user's environment is passed on.
    EXPECT_THAT(made[0].environment, testing::Contains("LC_MESSAGES=de_DE.UTF-8"));
  }
}

// The command checks its arguments before it touches the configured printer or a tool. There is no
// reset between the cases, so the counts at the end cover the whole test.
TEST_F(PrintWithStubs, ArgumentsOfTheWrongKindPrintNothing) {
  struct Case {
    nlohmann::json copies;
    std::string cause;
  };
  // The third number is 2^64 - 1: an integer, but beyond the signed 64-bit range, so the message
  // speaks of an invalid value and not of an invalid type. The string "2" is not converted to a
  // number.
  const Case cases[] = {
      {1.5, "invalid type: floating point `1.5`, expected i64"},
      {"2", "invalid type: string \"2\", expected i64"},
      {nlohmann::json::parse("18446744073709551615"),
       "invalid value: integer `18446744073709551615`, expected i64"},
  };
  for (const auto& c : cases) {
    auto request = print_request("labels", "custom", payload);
    request["request"]["copies"] = c.copies;
    auto result = call("print_desktop_label_pdf", request);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "invalid args `request` for command `print_desktop_label_pdf`: " + c.cause);
  }
  // The payload is missing too, but the message names one field, the profile id.
  auto missing = call("print_desktop_label_pdf", {{"request", {{"printer_external_id", "labels"}}}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            "invalid args `request` for command `print_desktop_label_pdf`: missing field `label_profile_id`");
  auto not_an_object = call("print_desktop_label_pdf", {{"request", 5}});
  ASSERT_FALSE(not_an_object.has_value());
  EXPECT_EQ(not_an_object.error(),
            "invalid args `request` for command `print_desktop_label_pdf`: invalid type: "
            "integer `5`, expected struct DesktopLabelPrintRequest");
  EXPECT_THAT(calls("lpstat-e"), IsEmpty());
  EXPECT_THAT(calls("lp"), IsEmpty());
}

// The file breaks off in the middle of the JSON. The expected text comes from read_config itself,
// so the test checks that the command hands the message on unchanged and does not depend on its
// wording.
TEST_F(PrintWithStubs, ConfigurationFailuresPassThrough) {
  printer_test::write_file(config_dir / "config.json", "{\"backend_origin\": null,");
  const auto expected = config::read_config(config_dir / "config.json");
  ASSERT_FALSE(expected.has_value());
  auto result = call("print_desktop_label_pdf", print_request("labels", "custom", payload));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), expected.error());

  // Without a file there is no printer.
  std::filesystem::remove(config_dir / "config.json");
  result = call("print_desktop_label_pdf", print_request("labels", "custom", payload));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Configured desktop printer was not found.");
}

// The failures go from late to early. lp is removed while lpstat still answers, so the print gets
// as far as starting lp; once lpstat is gone too, the queue list, which comes before lp, fails
// first.
TEST_F(PrintWithStubs, SystemFailures) {
  const auto not_a_folder = root / "not-a-folder";
  printer_test::write_file(not_a_folder, "");
  // A plain file as the temporary folder makes creating a directory inside it fail.
  setenv("TMPDIR", not_a_folder.c_str(), 1);
  auto no_temp_dir = call("print_desktop_label_pdf", print_request("labels", "custom", payload));
  // Set back before the assertion, as the next prints need a working temporary folder.
  setenv("TMPDIR", tmp.c_str(), 1);
  ASSERT_FALSE(no_temp_dir.has_value());
  EXPECT_EQ(no_temp_dir.error(), "create print temp dir: Not a directory");
  EXPECT_THAT(calls("lp"), IsEmpty());

  std::filesystem::remove(bin / "lp");
  auto result = call("print_desktop_label_pdf", print_request("labels", "custom", payload));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "run lp: No such file or directory");
  // The folder was created before lp could not be started, so this path has to clean up as well.
  EXPECT_THAT(temp_entries(), IsEmpty());

  std::filesystem::remove(bin / "lpstat");
  result = call("print_desktop_label_pdf", print_request("labels", "custom", payload));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "list system printers with lpstat: No such file or directory");
  auto listed = call("list_system_printers");
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error(), "list system printers with lpstat: No such file or directory");
}

TEST_F(PrintWithStubs, QueueListIsTrimmedWithoutBlankLinesInOutputOrder) {
  // Covers a trailing blank with a carriage return, a leading tab, and a last line without a line
  // feed. "Zebra" appears twice and stays twice.
  answer("lpstat-e.out", "Zebra\n\n   \nLabels \r\n\tOffice\nZebra");
  auto listed = call("list_system_printers");
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(*listed, nlohmann::json::parse(R"([{"system_name":"Zebra"},{"system_name":"Labels"},
                                               {"system_name":"Office"},{"system_name":"Zebra"}])"));

  answer("lpstat-e.out", "");
  listed = call("list_system_printers");
  ASSERT_TRUE(listed.has_value()) << listed.error();
  // No queues is an empty array, which differs from null, and it is not an error.
  EXPECT_EQ(*listed, nlohmann::json::array());

  // With exit status 1 the error text decides the message, trimmed of the blanks and line feeds
  // around it.
  answer("lpstat-e.err", "\n lpstat: Bad file descriptor \n");
  answer("lpstat-e.status", "1");
  listed = call("list_system_printers");
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error(), "lpstat failed: lpstat: Bad file descriptor");
}

// Five prints at once, each in its own temporary directory, with jobs that stay queued until they
// are released, alongside an API request: none of them holds a runtime worker while it waits.
TEST_F(PrintWithStubs, ConcurrentPrintsWaitWithoutHoldingWorkers) {
  // The request below asks for "/user" and must arrive here as "/api/v1/user".
  auto service = std::make_unique<httplib::Server>();
  service->Get("/api/v1/user", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"user":{"id":1}})", "application/json");
  });
  test_servers::Running running(std::move(service));
  auto stored = stored_config();
  // The origin is known only once the server runs, and it has to be in the file before the API
  // client is created from that file.
  stored["backend_origin"] = running.origin();
  write_config(stored);
  auto api = api_client::DesktopApiClient::create(config_dir / "config.json");
  ASSERT_TRUE(api.has_value()) << api.error();
  state.api = *api;

  // Without these files each print gets a job named after its own folder, and each poll lists the
  // jobs of all five until `release` exists. A print therefore has to pick its own job out of the
  // others.
  std::filesystem::remove(control / "lp.out");
  std::filesystem::remove(control / "lpstat-W.out");
  std::vector<std::future<ipc::Result>> prints;
  for (int i = 0; i < 5; ++i) {
    prints.push_back(start("print_desktop_label_pdf", print_request("labels", "custom", payload)));
  }

  // Bounded wait until the prints have polled their jobs twice each (or so).
  for (int i = 0; i < 1000 && calls("lpstat-W").size() < 10; ++i) {
    // The sleeps add up to 10 seconds at most, half of the 20 seconds after which a pending print
    // gives up.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The ten polls are counted over all prints together, which is why the count per print is not
  // exact.
  ASSERT_GE(calls("lpstat-W").size(), 10u);
  ASSERT_EQ(calls("lp").size(), 5u);

  auto response = call("desktop_api_request", {{"request", {{"method", "GET"}, {"path", "/user"}}}});
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ((*response)["status"], 200);
  EXPECT_EQ((*response)["body"], R"({"user":{"id":1}})");
  // A wait of zero seconds just looks: the API request was answered while the five prints were
  // still pending.
  for (auto& print : prints) EXPECT_EQ(print.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // Each print wrote the label into a directory of its own.
  std::set<std::filesystem::path> folders;
  for (const auto& lp : calls("lp")) {
    EXPECT_EQ(lp.file, printer_test::label_pdf());
    // The file is lp's last argument. Two prints that shared a folder would leave fewer than five
    // entries in the set.
    folders.insert(std::filesystem::path(lp.args.back()).parent_path());
  }
  EXPECT_EQ(folders.size(), 5u);
  EXPECT_EQ(temp_entries().size(), 5u);

  // From now on a poll gets an empty list, so each print ends at its next poll.
  printer_test::write_file(control / "release", "");
  for (auto& print : prints) {
    // The limit turns a print that hangs into a failure instead of blocking the test run.
    ASSERT_EQ(print.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto result = print.get();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, nullptr);
  }
  EXPECT_THAT(temp_entries(), IsEmpty());
}

}  // namespace
