// How the sign-in opens the browser: $BROWSER, the desktop's default handler, xdg-open, then
// x-www-browser, each tried in turn until one works (exits with status 0, or is still running after
// a few seconds); and how "Reveal the log file" falls back from the file manager to the folder. The
// programs are stubs on PATH that record their call and exit as the case says; the desktop default
// is GIO's, from a desktop file in the test's own XDG folders.
#include "../../support/tests/temp_dir.h"
#include "shell/opener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using shell::OpenAttempt;

TEST(UrlOpenAttempts, BrowserThenDesktopDefaultThenXdgOpenThenXWwwBrowser) {
  const std::string url = "https://example.com/sign-in?a=1";
  const OpenAttempt desktop{true, {}};
  const OpenAttempt xdg_open{false, {"xdg-open", url}};
  const OpenAttempt x_www_browser{false, {"x-www-browser", url}};
  struct Case {
    std::optional<std::string_view> browser;
    std::vector<OpenAttempt> attempts;
  };
  const Case cases[] = {
      {std::nullopt, {desktop, xdg_open, x_www_browser}},
      {"", {desktop, xdg_open, x_www_browser}},
      {"firefox", {{false, {"firefox", url}}, desktop, xdg_open, x_www_browser}},
      {"w3m -T %s:chromium --new-window",
       {{false, {"w3m", "-T", url}},
        {false, {"chromium", "--new-window", url}},
        desktop,
        xdg_open,
        x_www_browser}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.browser.value_or("(unset)"));
    EXPECT_EQ(shell::url_open_attempts(c.browser, url), c.attempts);
  }
}

// One process's world: PATH holds only the stubs, and the XDG folders only what a case puts there.
// GIO reads its desktop files once per process, so the default handler is set up once, for https
// only: http URLs have none.
class OpenUrl : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = new test_support::TempDir("trovena-opener-test");
    const auto base = root->path();
    fs::create_directories(base / "bin");
    fs::create_directories(base / "data/applications");
    fs::create_directories(base / "config");
    fs::create_directories(base / "calls");
    for (const auto* name : {"stub-browser", "stub-desktop", "xdg-open", "x-www-browser"}) install(name);
    fs::create_directories(base / "exit");
    std::ofstream(base / "data/applications/stub-desktop.desktop")
        << "[Desktop Entry]\nType=Application\nName=Stub\nExec=" << (base / "bin/stub-desktop").string()
        << " %u\nMimeType=x-scheme-handler/https;inode/directory;\n";
    std::ofstream(base / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=stub-desktop.desktop\n"
           "inode/directory=stub-desktop.desktop\n";
    setenv("PATH", (base / "bin").c_str(), 1);
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (base / "no-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (base / "no-config").c_str(), 1);
    unsetenv("GTK_USE_PORTAL");
    unsetenv("BROWSER");
  }
  static void TearDownTestSuite() { delete root; }

  // A stub that writes its arguments to calls/<name>, then exits with the status in exit/<name> (0
  // when there is none), or with "stay" there keeps running (its pid in calls/<name>.pid). It reads
  // its status before it records the call: a case ends once it sees the call, and the next case's
  // statuses must not reach a stub that is still on its way out.
  static void install(const std::string& name) {
    const auto path = root->path() / "bin" / name;
    const std::string calls = (root->path() / "calls").string();
    const std::string control = (root->path() / "exit" / name).string();
    std::ofstream(path) << "#!/bin/sh\nPATH=/usr/bin:/bin\ncode=$(cat \"" << control
                        << "\" 2>/dev/null || echo 0)\nprintf '%s\\n' \"$@\" > \"" << calls << "/" << name
                        << ".tmp\"\nmv \"" << calls << "/" << name << ".tmp\" \"" << calls << "/" << name
                        << "\"\n"
                        << "if [ \"$code\" = stay ]; then echo $$ > \"" << calls << "/" << name
                        << ".pid\"; exec sleep 600; fi\nexit \"$code\"\n";
    ::chmod(path.c_str(), 0755);
  }

  // How each stub ends in the next call: an exit status, or "stay".
  static void exits(std::initializer_list<std::pair<const char*, const char*>> codes) {
    for (const auto& entry : fs::directory_iterator(root->path() / "exit")) fs::remove(entry.path());
    for (const auto& [stub, code] : codes) std::ofstream(root->path() / "exit" / stub) << code;
  }

  // The stubs that were called, by name.
  static std::vector<std::string> called() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root->path() / "calls"))
      if (entry.path().extension().empty()) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Ends a stub that stayed running.
  static void end_stayer(const std::string& stub) {
    std::ifstream in(root->path() / "calls" / (stub + ".pid"));
    pid_t pid = 0;
    if (in >> pid && pid > 0) ::kill(pid, SIGTERM);
  }

  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(root->path() / "calls")) fs::remove(entry.path());
    exits({});
  }

  // The stub that got the URL, once one has (the stubs are not waited for by the opener).
  static std::string opened_by() {
    for (int i = 0; i < 1000; ++i) {
      for (const auto& entry : fs::directory_iterator(root->path() / "calls")) {
        if (entry.path().extension().empty()) return entry.path().filename();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(none)";
  }

  static std::string arguments_of(const std::string& stub) {
    std::ifstream in(root->path() / "calls" / stub);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static inline test_support::TempDir* root = nullptr;
};

TEST_F(OpenUrl, TheFirstWayThatWorksOpensTheUrl) {
  struct Case {
    std::string name;
    std::optional<std::string> browser;
    std::string url;
    std::vector<std::string> missing;  // stubs taken off PATH for the case
    std::initializer_list<std::pair<const char*, const char*>> exits;
    std::vector<std::string> called;  // every stub that got the URL, by name
    std::string opened_by;
  };
  const Case cases[] = {
      {"$BROWSER first", "stub-browser", "https://example.com/a", {}, {}, {"stub-browser"}, "stub-browser"},
      {"the next $BROWSER command",
       "not-installed:stub-browser --new %s",
       "http://example.com/b",
       {},
       {},
       {"stub-browser"},
       "stub-browser"},
      {"the desktop default after $BROWSER",
       "not-installed",
       "https://example.com/c",
       {},
       {},
       {"stub-desktop"},
       "stub-desktop"},
      {"xdg-open without a desktop default",
       std::nullopt,
       "http://example.com/d",
       {},
       {},
       {"xdg-open"},
       "xdg-open"},
      {"x-www-browser without xdg-open",
       std::nullopt,
       "http://example.com/e",
       {"xdg-open"},
       {},
       {"x-www-browser"},
       "x-www-browser"},
      {"a $BROWSER that fails hands over to the desktop default",
       "stub-browser",
       "https://example.com/f",
       {},
       {{"stub-browser", "1"}},
       {"stub-browser", "stub-desktop"},
       "stub-desktop"},
      {"xdg-open finding no method hands over to x-www-browser",
       std::nullopt,
       "http://example.com/g",
       {},
       {{"xdg-open", "3"}},
       {"x-www-browser", "xdg-open"},
       "x-www-browser"},
      {"a browser that keeps running has opened the page",
       "stub-browser",
       "https://example.com/h",
       {},
       {{"stub-browser", "stay"}},
       {"stub-browser"},
       "stub-browser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    exits(c.exits);
    if (c.browser) {
      setenv("BROWSER", c.browser->c_str(), 1);
    } else {
      unsetenv("BROWSER");
    }
    for (const auto& stub : c.missing) fs::rename(root->path() / "bin" / stub, root->path() / stub);
    auto opened = shell::open_url(c.url);
    for (const auto& stub : c.missing) fs::rename(root->path() / stub, root->path() / "bin" / stub);
    end_stayer(c.opened_by);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    // Every way tried has been judged by the time open_url returns.
    EXPECT_EQ(called(), c.called);
    EXPECT_THAT(arguments_of(c.opened_by), testing::EndsWith(c.url + "\n"));
  }
  unsetenv("BROWSER");
}

TEST_F(OpenUrl, FailsOnlyWhenNothingWorksNamingEachWayButNotTheUrl) {
  fs::rename(root->path() / "bin" / "x-www-browser", root->path() / "x-www-browser");
  exits({{"stub-browser", "1"}, {"stub-desktop", "2"}, {"xdg-open", "3"}});
  setenv("BROWSER", "stub-browser", 1);
  const std::string url = "https://example.com/start?state=Zq8state&code_challenge=Wm3challenge";
  auto opened = shell::open_url(url);
  unsetenv("BROWSER");
  fs::rename(root->path() / "x-www-browser", root->path() / "bin" / "x-www-browser");
  ASSERT_FALSE(opened.has_value());
  EXPECT_THAT(opened.error(),
              testing::StartsWith("no way of opening it worked: stub-browser exited with status 1; "
                                  "the desktop's default handler (stub-desktop.desktop) exited "
                                  "with status 2; xdg-open exited with status 3; x-www-browser "
                                  "could not be started: "));
  for (const auto* secret : {"Zq8state", "Wm3challenge", "example.com"})
    EXPECT_THAT(opened.error(), testing::Not(testing::HasSubstr(secret)));
  EXPECT_EQ(called(), (std::vector<std::string>{"stub-browser", "stub-desktop", "xdg-open"}));

  // A "URL" that a program would read as an option reaches none.
  SetUp();
  auto option = shell::open_url("--help");
  ASSERT_FALSE(option.has_value());
  EXPECT_EQ(option.error(), "failed to open --help: not a URL");
  EXPECT_TRUE(fs::is_empty(root->path() / "calls"));
}

// On the tests' private session bus no file manager runs: the folder is opened instead, and when
// nothing opens it, the caller hears why.
TEST_F(OpenUrl, RevealOpensTheFolderWithoutAFileManagerAndSaysWhenNothingShowsIt) {
  const auto logs = root->path() / "state" / "logs";
  fs::create_directories(logs);
  const auto file = logs / "desktop.log";
  std::ofstream(file) << "log\n";
  g_autofree char* folder_uri = g_filename_to_uri(logs.c_str(), nullptr, nullptr);
  struct Case {
    std::string name;
    std::initializer_list<std::pair<const char*, const char*>> exits;
    std::string shown_by;  // empty: nothing shows it
  };
  const Case cases[] = {
      {"the desktop's handler for folders", {}, "stub-desktop"},
      {"xdg-open when that handler fails", {{"stub-desktop", "1"}}, "xdg-open"},
      {"nothing", {{"stub-desktop", "1"}, {"xdg-open", "3"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    exits(c.exits);
    // Shared with the callback: a case that is shown ends before its opener has exited, so a late
    // report must land in its own case's slot, never in the next one's.
    auto report = std::make_shared<std::optional<std::string>>();
    auto& unshown = *report;
    shell::reveal_in_file_manager(file, [report](std::string why) { *report = std::move(why); });
    if (c.shown_by.empty()) {
      // The report comes back to the main context.
      bool expired = false;
      guint guard = g_timeout_add_seconds(
          120, [](gpointer flag) { return *static_cast<bool*>(flag) = true, G_SOURCE_REMOVE; }, &expired);
      while (!unshown && !expired) g_main_context_iteration(nullptr, TRUE);
      if (!expired) g_source_remove(guard);
      ASSERT_TRUE(unshown) << "no report within two minutes";
      EXPECT_THAT(*unshown, testing::StartsWith("the file manager: "));
      EXPECT_THAT(*unshown,
                  testing::HasSubstr("; the desktop's default handler (stub-desktop.desktop) exited with "
                                     "status 1; xdg-open exited with status 3"));
    } else {
      auto shown = [&] {
        auto names = called();
        return std::find(names.begin(), names.end(), c.shown_by) != names.end();
      };
      for (int i = 0; i < 3000 && !shown(); ++i) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(shown());
      // GIO hands a local folder to the desktop's handler as a path, xdg-open gets the URI.
      EXPECT_THAT(arguments_of(c.shown_by),
                  testing::AnyOf(std::string(folder_uri) + "\n", logs.string() + "\n"));
      EXPECT_FALSE(unshown);
    }
  }
}

}  // namespace
