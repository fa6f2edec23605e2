// How the sign-in page reaches the browser: the real URL opener with $BROWSER set to a program that
// stays open with its argument, as a browser does. Every local user can read a command line, so the
// address the browser is given must carry none of the sign-in's secrets and lead to none that another
// user can read; the second user here is `nobody`, which root becomes with setpriv.
#include "desktop_auth_fixture.h"
#include "shell/opener.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace desktop_auth_test;

using Outcome = std::expected<void, std::string>;

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `command` (a shell command line) as uid and gid 65534 with no groups; its standard output,
// or nullopt when it failed.
std::optional<std::string> as_other_user(const std::filesystem::path& scratch, const std::string& command) {
  const auto out = scratch / "other-user.out";
  const std::string line = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command + " > '" +
                           out.string() + "' 2>/dev/null";
  const int status = std::system(line.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return read_text(out);
}

// A browser that records its process id and stays open, with the address on its command line.
struct LingeringBrowser {
  TempDir dir;
  std::filesystem::path pid_file = dir.path() / "pid";

  LingeringBrowser() {
    const auto script = dir.path() / "browser";
    // It keeps no hold on the test's output, and once ended leaves at most a second's sleep behind.
    std::ofstream(script) << "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\necho $$ > '" << pid_file.string()
                          << ".new'\nmv '" << pid_file.string() << ".new' '" << pid_file.string()
                          << "'\nwhile :; do sleep 1; done\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ::setenv("BROWSER", script.c_str(), 1);
    // Should this one end too early, the opener's other ways must not start a real browser: no
    // desktop default, and xdg-open and x-www-browser that fail.
    std::filesystem::create_directory(dir.path() / "bin");
    for (const char* name : {"xdg-open", "x-www-browser"}) {
      std::ofstream(dir.path() / "bin" / name) << "#!/bin/sh\nexit 3\n";
      std::filesystem::permissions(dir.path() / "bin" / name, std::filesystem::perms::owner_all);
    }
    saved_path_ = std::getenv("PATH");
    ::setenv("PATH", ((dir.path() / "bin").string() + ":" + saved_path_).c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", dir.path().c_str(), 1);
  }
  ~LingeringBrowser() {
    if (const auto id = pid()) ::kill(*id, SIGTERM);
    ::unsetenv("BROWSER");
    ::setenv("PATH", saved_path_.c_str(), 1);
  }
  std::string saved_path_;

  std::optional<pid_t> pid() const {
    if (!std::filesystem::exists(pid_file)) return std::nullopt;
    return static_cast<pid_t>(std::stoi(read_text(pid_file)));
  }
  // Waits until the browser has started.
  std::optional<pid_t> started() const {
    const auto give_up = std::chrono::steady_clock::now() + BOUND;
    while (!pid() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(10ms);
    return pid();
  }
};

TEST(SignInHandOff, AnotherUserCanReadNeitherTheBrowsersCommandLineSecretsNorThePage) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
  LingeringBrowser browser;
  Service service;
  Host host(service.origin());
  host.app.open_url = [](const std::string& url) { return shell::open_url(url); };
  auto done = host.start();
  const auto pid = browser.started();
  ASSERT_TRUE(pid) << "the browser was not started";

  // What `ps -ef` shows the other user.
  const auto command_line =
      as_other_user(browser.dir.path(), "cat /proc/" + std::to_string(*pid) + "/cmdline");
  ASSERT_TRUE(command_line) << "the other user cannot read command lines at all";
  std::vector<std::string> arguments;
  for (std::size_t at = 0; at < command_line->size();) {
    const auto end = command_line->find('\0', at);
    arguments.push_back(command_line->substr(at, end - at));
    at = end == std::string::npos ? command_line->size() : end + 1;
  }
  ASSERT_FALSE(arguments.empty());
  const auto given = url::parse(arguments.back());
  ASSERT_TRUE(given.has_value()) << arguments.back();

  // The user's own browser goes on from there to the sign-in page.
  const auto sign_in_url = url::parse(page_behind(*given));
  ASSERT_TRUE(sign_in_url.has_value()) << given->href();
  const auto sign_in = read_sign_in(*sign_in_url);
  EXPECT_EQ(sign_in_url->origin(), service.origin());
  ASSERT_EQ(sign_in.state.size(), 22u);
  for (const auto& argument : arguments) {
    EXPECT_EQ(argument.find(sign_in.state), std::string::npos) << argument;
    EXPECT_EQ(argument.find(sign_in.challenge), std::string::npos) << argument;
    EXPECT_EQ(argument.find(std::string(sign_in.return_to.path())), std::string::npos) << argument;
  }

  // The page and its folder are this user's alone.
  ASSERT_EQ(given->scheme(), "file");
  const std::filesystem::path page = url::percent_decode(given->path());
  struct stat page_status {};
  struct stat folder_status {};
  ASSERT_EQ(::stat(page.c_str(), &page_status), 0);
  ASSERT_EQ(::stat(page.parent_path().c_str(), &folder_status), 0);
  EXPECT_EQ(page_status.st_mode & 07777, 0600u);
  EXPECT_EQ(folder_status.st_mode & 07777, 0700u);
  EXPECT_EQ(page_status.st_uid, ::geteuid());
  EXPECT_EQ(folder_status.st_uid, ::geteuid());
  EXPECT_EQ(as_other_user(browser.dir.path(), "cat '" + page.string() + "'"), std::nullopt);
  EXPECT_EQ(as_other_user(browser.dir.path(), "ls '" + page.parent_path().string() + "'"), std::nullopt);

  host.state.auth_generation->fetch_add(1);
  EXPECT_EQ(finish(done), Outcome(std::unexpected(std::string("Sign-in was cancelled."))));
  EXPECT_FALSE(std::filesystem::exists(page.parent_path())) << "the page outlived its sign-in";
}

// The page goes when the sign-in ends, whichever way it ends.
TEST(SignInHandOff, ThePageIsRemovedWhenTheSignInEnds) {
  struct Case {
    std::string what;
    std::optional<Service::Answer> exchange;
    Outcome outcome;
  };
  const Case cases[] = {
      {"signed in", std::nullopt, Outcome()},
      {"the exchange failed", Service::Answer{.status = 500, .body = "down", .content_type = "text/plain"},
       std::unexpected(std::string("Could not finish signing you in."))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Service service;
    Host host(service.origin());
    if (c.exchange) service.answer_exchange(*c.exchange);
    std::filesystem::path page;
    host.browser.then([&](const url::Url& sign_in_url) {
      page = url::percent_decode(host.browser.given().back().path());
      EXPECT_TRUE(std::filesystem::exists(page));
      signs_in(service)(sign_in_url);
    });
    auto done = host.start();
    EXPECT_EQ(finish(done), c.outcome);
    host.browser.join();
    ASSERT_FALSE(page.empty());
    EXPECT_FALSE(std::filesystem::exists(page.parent_path()));
  }
  {
    SCOPED_TRACE("the opener failed");
    Service service;
    Host host(service.origin());
    std::filesystem::path page;
    host.app.open_url = [&](const std::string& text) -> std::expected<void, std::string> {
      page = url::percent_decode(url::parse(text).value().path());
      return std::unexpected(std::string("no browser"));
    };
    auto done = host.start();
    EXPECT_EQ(finish(done),
              Outcome(std::unexpected(std::string("Could not open the sign-in page: no browser"))));
    ASSERT_FALSE(page.empty());
    EXPECT_FALSE(std::filesystem::exists(page.parent_path()));
  }
}

}  // namespace
