// The forwarding page that takes the browser to an address kept off its command line: a folder and a
// page only this user can read, a file: URL that names it, HTML that a real browser follows, and
// nothing left once the page's record goes.
#include "support/hand_off_page.h"

#include "httplib_listen.h"
#include "temp_dir.h"

#include <support/url.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using test_support::TempDir;

constexpr auto BOUND = 60s;  // no wait here lasts longer; one that runs out is a failure

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The mask strips the file type and leaves the permission, set-id and sticky bits. If stat fails,
// the zeroed struct gives 0 along with the failed expectation.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(ForwardingPage, IsThisUsersAloneAndNamedByItsFileUrl) {
  TempDir parent;
  // The space makes the path differ from its form in a URL, so the checks below can tell whether
  // it was encoded.
  const auto with_space = parent.path() / "a folder";
  std::filesystem::create_directory(with_space);
  const mode_t old_mask = ::umask(0);  // the modes must not depend on the umask
  // The mask belongs to the whole process, so it is put back before the first assertion that could
  // leave the test.
  auto page = hand_off::ForwardingPage::write_in(with_space, "https://example.com/start?a=1&b=%22");
  ::umask(old_mask);
  ASSERT_TRUE(page.has_value()) << page.error();

  EXPECT_EQ(mode_of(page->file()), 0600u);
  EXPECT_EQ(mode_of(page->file().parent_path()), 0700u);
  // The page lies in a new folder of its own, directly below the one that was passed in.
  EXPECT_EQ(page->file().parent_path().parent_path(), with_space);
  const auto url = url::parse(page->url());
  ASSERT_TRUE(url.has_value()) << page->url();
  EXPECT_EQ(url->scheme(), "file");
  EXPECT_EQ(url::percent_decode(url->path()), page->file().string());
  EXPECT_THAT(page->url(), testing::HasSubstr("/a%20folder/"));
  EXPECT_EQ(read_text(page->file()), hand_off::forwarding_page_html("https://example.com/start?a=1&b=%22"));
}

TEST(ForwardingPage, EscapesTheAddressInItsHtml) {
  const std::string html = hand_off::forwarding_page_html(R"(https://example.com/?a=1&b="<x>'")");
  // Each special character is escaped exactly once. Were "&" replaced after "<", the "&lt;" would
  // turn into "&amp;lt;".
  const std::string escaped = "https://example.com/?a=1&amp;b=&quot;&lt;x&gt;&#39;&quot;";
  // The address stands in two quoted attributes, the refresh and a link to click; a raw quote in
  // it would end either one early.
  EXPECT_THAT(html, testing::HasSubstr(R"(<meta http-equiv="refresh" content="0; url=)" + escaped + R"(">)"));
  EXPECT_THAT(html, testing::HasSubstr(R"(<a href=")" + escaped + R"(">)"));
  EXPECT_THAT(html, testing::HasSubstr(R"(<meta name="referrer" content="no-referrer">)"));
}

TEST(ForwardingPage, GoesWithItsRecordButNotWithAMovedFromOne) {
  TempDir parent;
  std::filesystem::path folder;
  std::optional<hand_off::ForwardingPage> kept;
  {
    auto page = hand_off::ForwardingPage::write_in(parent.path(), "https://example.com/");
    ASSERT_TRUE(page.has_value());
    folder = page->file().parent_path();
    // The moved-from page is destroyed at the closing brace, and that must not delete the files
    // `kept` now owns.
    kept.emplace(std::move(*page));
  }
  EXPECT_TRUE(std::filesystem::exists(kept->file()));
  kept.reset();
  // The folder made for the page goes too, not just the file in it.
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::is_empty(parent.path()));
}

TEST(ForwardingPage, FailsWithTheSystemsReasonWhenNoFolderCanBeMade) {
  const auto page = hand_off::ForwardingPage::write_in("/nonexistent-folder", "https://example.com/");
  EXPECT_EQ(page.error(), "could not make a private folder: No such file or directory");
}

// Debian's Chromium, headless, given the page's file: URL as a browser is: it must go on to the
// address, with its query intact.
TEST(ForwardingPage, TakesARealBrowserToTheAddress) {
  httplib::Server server;
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<std::string> query;
  // Runs on a server thread, hence the lock around `query`. The parameters arrive percent-decoded
  // and sorted by name, which is why return_to comes before state in the expected text.
  server.Get("/start", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    std::string text;
    for (const auto& [name, value] : request.params) text += name + "=" + value + ";";
    query = text;
    arrived.notify_all();
    response.set_content("signed-in page", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  auto serving = test_servers::listen_in_background(server);

  // Holds the page, the browser's home and its profile. It is declared before the page, so it is
  // destroyed after it.
  TempDir profile;
  // "s%26t" is an encoded "s&t". Decoded too early on the way, it would split into state=s and a
  // parameter named t.
  const std::string target = "http://127.0.0.1:" + std::to_string(port) +
                             "/start?state=s%26t&return_to=" + "http%3A%2F%2F127.0.0.1%3A1%2Fcb";
  auto page = hand_off::ForwardingPage::write_in(profile.path(), target);
  ASSERT_TRUE(page.has_value());
  std::vector<std::string> args = {
      "chromium",      "--headless=new", "--no-sandbox",
      "--disable-gpu", "--no-first-run", "--user-data-dir=" + (profile.path() / "profile").string(),
      page->url()};
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn. The
  // null pointer ends the list.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Its own home, a process group of its own to end it by, and no hold on the test's output.
  std::vector<std::string> env = {"HOME=" + profile.path().string()};
  // The inherited HOME is left out so that the new one is the only one.
  for (char** at = environ; *at; ++at) {
    if (!std::string_view(*at).starts_with("HOME=")) env.emplace_back(*at);
  }
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's own pid, so a signal to -browser also
  // reaches the processes that the browser starts in that group.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t browser = 0;
  // The call returns the error number itself, with 0 for success.
  const int spawned = posix_spawnp(&browser, "chromium", &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ASSERT_EQ(spawned, 0);

  {
    std::unique_lock lock(mutex);
    // The predicate also covers a request that arrived before the wait began.
    EXPECT_TRUE(arrived.wait_for(lock, BOUND, [&] { return query.has_value(); }))
        << "the browser never reached the address";
    EXPECT_EQ(query.value_or(""), "return_to=http://127.0.0.1:1/cb;state=s&t;");
  }
  ::kill(-browser, SIGKILL);
  ::waitpid(browser, nullptr, 0);
  // Ends the listening loop; until then the join below would not return.
  server.stop();
  serving.join();
}

}  // namespace
