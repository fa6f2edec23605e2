/*
 * Runs real child programs through process::run on the shared runtime and checks their output,
 * exit status, start errors, environment and descriptors. The outcome of a coroutine reaches the
 * plain test thread through a promise: run_into() fulfils it, start() hands out its future, and
 * run() blocks on that future. Whoever owns the promise must keep it alive until then. Environment
 * merging and UTF-8 decoding are also checked directly, with tables of cases.
 */
#include "support/process.h"

#include "support/runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <signal.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace {

using Result = std::expected<process::Output, std::string>;

// Program and arguments are taken by value so that they live in the coroutine frame; the caller's
// own may be gone before the coroutine runs.
asio::awaitable<void> run_into(std::string program, std::vector<std::string> args,
                               std::promise<Result>* done) {
  done->set_value(co_await process::run(std::move(program), std::move(args)));
}

// The caller supplies the promise because this returns while the child may still be running.
// Spawning before get_future() is fine: the shared state exists since the promise was made and
// keeps a result that comes early.
std::future<Result> start(std::string program, std::vector<std::string> args, std::promise<Result>& done) {
  runtime::shared().spawn(run_into(std::move(program), std::move(args), &done));
  return done.get_future();
}

// Blocks the calling thread until the child has ended, which also keeps the local promise alive
// for the coroutine.
Result run(std::string program, std::vector<std::string> args) {
  std::promise<Result> done;
  auto result = start(std::move(program), std::move(args), done);
  return result.get();
}

// Deletes what an earlier run left, so the folder starts empty. The path depends on `name` alone,
// so tests need different names.
std::filesystem::path temp_folder(const std::string& name) {
  auto folder = std::filesystem::temp_directory_path() / ("trovena-process-test-" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(Process, PassesArgumentsAsTheyAreWithoutAShell) {
  // printf repeats its format for each further argument, so each one appears in its own brackets
  // and the empty one as []. A shell would have expanded $HOME and * and split at the semicolon.
  auto result = run("printf", {"[%s]\n", "two words", "$HOME", "a;b", "'q'", "", "*"});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(result->success());
  EXPECT_EQ(result->stdout_bytes, "[two words]\n[$HOME]\n[a;b]\n['q']\n[]\n[*]\n");
  EXPECT_EQ(result->stderr_bytes, "");
}

TEST(Process, EnvironmentChangesApplyToTheChildOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    process::EnvironmentChanges changes;
    std::vector<std::string> expected;
  };
  // The order of entries counts: a replaced one keeps its place and a new one goes last. Names
  // must match in full, so LC leaves LC_ALL alone. Duplicates collapse into one: A=1 and A=2 with
  // A set to 3 give just A=3.
  const std::vector<Case> cases = {
      {"no changes", {"A=1", "B=2"}, {}, {"A=1", "B=2"}},
      {"replaced where it stood",
       {"A=1", "LC_ALL=de_DE", "B=2"},
       {{"LC_ALL", "C.UTF-8"}},
       {"A=1", "LC_ALL=C.UTF-8", "B=2"}},
      {"added at the end", {"A=1"}, {{"LC_ALL", "C.UTF-8"}}, {"A=1", "LC_ALL=C.UTF-8"}},
      {"removed", {"LANGUAGE=de:en", "A=1"}, {{"LANGUAGE", std::nullopt}}, {"A=1"}},
      {"removing an absent one", {"A=1"}, {{"LANGUAGE", std::nullopt}}, {"A=1"}},
      {"a name that is a prefix of another", {"LC=1", "LC_ALL=x"}, {{"LC", "2"}}, {"LC=2", "LC_ALL=x"}},
      {"listed twice", {"A=1", "A=2"}, {{"A", "3"}}, {"A=3"}},
      {"an empty value", {"A=1"}, {{"A", ""}}, {"A="}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(process::apply_environment_changes(c.environment, c.changes), c.expected) << c.name;

  setenv("TROVENA_PROCESS_TEST_KEPT", "kept", 1);
  setenv("TROVENA_PROCESS_TEST_GONE", "gone", 1);
  std::promise<Result> done;
  // Captures nothing and takes the promise as a parameter, which is copied into the coroutine
  // frame, while captures would stay in the lambda object.
  auto run_changed = [](std::promise<Result>* done) -> asio::awaitable<void> {
    // The form ${NAME-unset} gives "unset" only for a variable that does not exist, so it tells a
    // removed variable from an empty one.
    std::vector<std::string> args = {
        "-c",
        "printf '%s|%s|%s' \"$TROVENA_PROCESS_TEST_KEPT\" \"${TROVENA_PROCESS_TEST_GONE-unset}\" "
        "\"$TROVENA_PROCESS_TEST_NEW\""};
    process::EnvironmentChanges changes = {{"TROVENA_PROCESS_TEST_GONE", std::nullopt},
                                           {"TROVENA_PROCESS_TEST_NEW", "new"}};
    done->set_value(co_await process::run("sh", std::move(args), std::move(changes)));
  };
  runtime::shared().spawn(run_changed(&done));
  auto result = done.get_future().get();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->stdout_bytes, "kept|unset|new");
  // The host's own environment is untouched.
  EXPECT_STREQ(std::getenv("TROVENA_PROCESS_TEST_GONE"), "gone");
  EXPECT_EQ(std::getenv("TROVENA_PROCESS_TEST_NEW"), nullptr);
  unsetenv("TROVENA_PROCESS_TEST_KEPT");
  unsetenv("TROVENA_PROCESS_TEST_GONE");
}

TEST(Process, CapturesBothStreamsEvenWhenTheyFillTheirPipes) {
  // Each stream in turn carries far more than a pipe buffer holds while the other stays open: a
  // reader that drains one stream to its end before the other would wait forever.
  auto result = run("sh", {"-c",
                           "yes err | head -n 100000 >&2; yes out | head -n 100000; "
                           "yes err | head -n 100000 >&2"});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(result->success());
  // Each line is 4 bytes with its newline: 100,000 lines make 400,000 bytes, and the two runs on
  // stderr make 800,000. A Linux pipe holds 65,536 by default.
  EXPECT_EQ(result->stdout_bytes.size(), 400'000u);
  EXPECT_EQ(result->stderr_bytes.size(), 800'000u);
  EXPECT_EQ(result->stdout_bytes.find("err"), std::string::npos);
  EXPECT_EQ(result->stderr_bytes.find("out"), std::string::npos);
}

TEST(Process, ReportsHowTheChildEnded) {
  auto failed = run("sh", {"-c", "echo problem >&2; exit 3"});
  ASSERT_TRUE(failed.has_value()) << failed.error();
  EXPECT_FALSE(failed->success());
  EXPECT_EQ(failed->exit_code, 3);
  // Exactly one of exit_code and term_signal is set: here the code, below the signal.
  EXPECT_EQ(failed->term_signal, std::nullopt);
  EXPECT_EQ(failed->stderr_bytes, "problem\n");

  // In sh, $$ is the shell's own pid, so the child started by run() is itself the one killed.
  auto killed = run("sh", {"-c", "kill -TERM $$"});
  ASSERT_TRUE(killed.has_value()) << killed.error();
  EXPECT_FALSE(killed->success());
  EXPECT_EQ(killed->exit_code, std::nullopt);
  EXPECT_EQ(killed->term_signal, SIGTERM);
}

TEST(Process, TellsAProgramThatCannotStartFromOneThatFailed) {
  auto folder = temp_folder("start");
  auto not_executable = folder / "script";
  // The unnamed stream is closed at the end of this statement, so the script is complete before
  // its mode changes. Mode 0644 has no execute bit, which makes exec fail even for root.
  std::ofstream(not_executable) << "#!/bin/sh\nexit 0\n";
  ::chmod(not_executable.c_str(), 0644);

  // A program that could not start gives an error text in place of an Output; one that ran and
  // failed gives an Output with its exit code, as `false` does below.
  auto missing = run("trovena-no-such-program", {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory");

  auto denied = run(not_executable.string(), {});
  ASSERT_FALSE(denied.has_value());
  EXPECT_EQ(denied.error(), "Permission denied");

  auto failing = run("false", {});
  ASSERT_TRUE(failing.has_value());
  EXPECT_EQ(failing->exit_code, 1);
}

TEST(Process, ChildHasNoInputAndInheritsNoOtherDescriptor) {
  // read fails at once on /dev/null; a terminal or an inherited pipe would make it wait or succeed.
  auto result = run("sh", {"-c", "read line; echo read=$?; ls /proc/$$/fd"});
  ASSERT_TRUE(result.has_value()) << result.error();
  // Status 1 from read is end of input. The listing is of the shell's descriptors, not those of
  // ls, so the one that ls opens on the folder does not appear.
  EXPECT_EQ(result->stdout_bytes, "read=1\n0\n1\n2\n");
}

TEST(Process, WaitingChildrenHoldNoRuntimeWorker) {
  // More waiting children than the runtime has workers; a timer task must still run meanwhile.
  auto folder = temp_folder("wait");
  auto release = folder / "release";
  // After -c and the script, the first argument becomes $0 and the next $1, which is why "sh" is
  // passed again before the path.
  const std::string wait_for_release = "while [ ! -e \"$1\" ]; do sleep 0.01; done; echo released";
  // Sized once and never grown, because the running coroutines hold pointers to its elements.
  std::vector<std::promise<Result>> done(6);
  std::vector<std::future<Result>> results;
  for (auto& d : done) results.push_back(start("sh", {"-c", wait_for_release, "sh", release.string()}, d));

  std::promise<void> timer_done;
  auto timer = [](std::promise<void>* done) -> asio::awaitable<void> {
    co_await runtime::sleep_for(std::chrono::milliseconds(1));
    done->set_value();
  };
  runtime::shared().spawn(timer(&timer_done));
  EXPECT_EQ(timer_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // A zero wait only asks for the state. That no child has finished proves that the timer ran
  // while all six were waiting.
  for (auto& r : results) EXPECT_EQ(r.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  // The loops test only whether the file exists; its content does not matter.
  std::ofstream(release).put('x');
  for (auto& r : results) {
    auto result = r.get();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->stdout_bytes, "released\n");
  }
}

TEST(Process, DecodesOutputAsUtf8WithReplacement) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // A broken sequence gives one replacement for its longest valid start, and decoding goes on at
  // the next byte. In e2 82 'z' the first two bytes could begin a character, so they become one
  // replacement and z is kept. After ed the second byte may be at most 9f, so a0 does not belong
  // to it and all three bytes are replaced singly.
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8"},
      {"a\xffz", "a\xef\xbf\xbdz"},
      {"a\xc3", "a\xef\xbf\xbd"},                                // cut short at the end
      {"\xe2\x82z", "\xef\xbf\xbdz"},                            // one replacement for the valid prefix
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate: each byte on its own
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // an overlong form
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(process::utf8_lossy(c.bytes), c.text) << c.bytes;

  // The printf program itself turns \377 into the byte ff, so the invalid byte comes from a real
  // child and is decoded by stdout_text().
  auto result = run("printf", {"ok\\377\\n"});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->stdout_text(), "ok\xef\xbf\xbd\n");
}

}  // namespace
