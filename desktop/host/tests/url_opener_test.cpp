// How the sign-in opens the browser: $BROWSER, the desktop's default handler, xdg-open, then
// x-www-browser, each tried in turn until one starts. The programs are stubs on PATH that record
// their call; the desktop default is GIO's, from a desktop file in the test's own XDG folders.
#include "../../support/tests/temp_dir.h"
#include "shell/opener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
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
    std::ofstream(base / "data/applications/stub-desktop.desktop")
        << "[Desktop Entry]\nType=Application\nName=Stub\nExec=" << (base / "bin/stub-desktop").string()
        << " %u\nMimeType=x-scheme-handler/https;\n";
    std::ofstream(base / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=stub-desktop.desktop\n";
    setenv("PATH", (base / "bin").c_str(), 1);
    setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (base / "no-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (base / "no-config").c_str(), 1);
    unsetenv("GTK_USE_PORTAL");
    unsetenv("BROWSER");
  }
  static void TearDownTestSuite() { delete root; }

  // A stub that writes its name and arguments to calls/<name>.
  static void install(const std::string& name) {
    const auto path = root->path() / "bin" / name;
    std::ofstream(path) << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" > \""
                        << (root->path() / "calls").string() << "/" << name << ".tmp\"\nmv \""
                        << (root->path() / "calls").string() << "/" << name << ".tmp\" \""
                        << (root->path() / "calls").string() << "/" << name << "\"\n";
    ::chmod(path.c_str(), 0755);
  }

  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(root->path() / "calls")) fs::remove(entry.path());
  }

  // The stub that got the URL, once one has (the stubs are not waited for by the opener).
  static std::string opened_by() {
    for (int i = 0; i < 1000; ++i) {
      for (const auto& entry : fs::directory_iterator(root->path() / "calls")) {
        if (entry.path().extension() != ".tmp") return entry.path().filename();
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

TEST_F(OpenUrl, TheFirstWayThatStartsOpensTheUrl) {
  struct Case {
    std::string name;
    std::optional<std::string> browser;
    std::string url;
    std::vector<std::string> missing;  // stubs taken off PATH for the case
    std::string opened_by;
  };
  const Case cases[] = {
      {"$BROWSER first", "stub-browser", "https://example.com/a", {}, "stub-browser"},
      {"the next $BROWSER command",
       "not-installed:stub-browser --new %s",
       "http://example.com/b",
       {},
       "stub-browser"},
      {"the desktop default after $BROWSER", "not-installed", "https://example.com/c", {}, "stub-desktop"},
      {"xdg-open without a desktop default", std::nullopt, "http://example.com/d", {}, "xdg-open"},
      {"x-www-browser without xdg-open", std::nullopt, "http://example.com/e", {"xdg-open"}, "x-www-browser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.browser) {
      setenv("BROWSER", c.browser->c_str(), 1);
    } else {
      unsetenv("BROWSER");
    }
    for (const auto& stub : c.missing) fs::rename(root->path() / "bin" / stub, root->path() / stub);
    auto opened = shell::open_url(c.url);
    for (const auto& stub : c.missing) fs::rename(root->path() / stub, root->path() / "bin" / stub);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    ASSERT_EQ(opened_by(), c.opened_by);
    EXPECT_THAT(arguments_of(c.opened_by), testing::EndsWith(c.url + "\n"));
  }
  unsetenv("BROWSER");
}

TEST_F(OpenUrl, FailsOnlyWhenNothingStarts) {
  for (const auto* stub : {"xdg-open", "x-www-browser"})
    fs::rename(root->path() / "bin" / stub, root->path() / stub);
  setenv("BROWSER", "not-installed", 1);
  auto opened = shell::open_url("http://example.com/");
  unsetenv("BROWSER");
  for (const auto* stub : {"xdg-open", "x-www-browser"})
    fs::rename(root->path() / stub, root->path() / "bin" / stub);
  ASSERT_FALSE(opened.has_value());
  EXPECT_THAT(opened.error(),
              testing::StartsWith("failed to open http://example.com/: failed to start not-installed"));
  EXPECT_THAT(opened.error(), testing::HasSubstr("; no default handler: "));
  EXPECT_THAT(opened.error(), testing::HasSubstr("; failed to start xdg-open"));
  EXPECT_THAT(opened.error(), testing::HasSubstr("; failed to start x-www-browser"));

  // A "URL" that a program would read as an option reaches none.
  auto option = shell::open_url("--help");
  ASSERT_FALSE(option.has_value());
  EXPECT_EQ(option.error(), "failed to open --help: not a URL");
  EXPECT_TRUE(fs::is_empty(root->path() / "calls"));
}

}  // namespace
