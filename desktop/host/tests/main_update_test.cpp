/*
 * Runs the update task against a local release server and a temporary installed build, then checks
 * the events it sent and the file it left. A test sets what the server offers, starts the task
 * without a delay and blocks on an event log until the closing event; the installed file is
 * compared only after that. Callbacks that pause the server between chunks fix the order of events
 * that would otherwise depend on timing. Two tests also drive the page's commands on the same
 * settings, to show that the task and the page do not download at the same time.
 */
#include "main_update.h"

#include "shell/updater_commands.h"

#include "../../shell/tests/updater_fixture.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <future>

namespace {

using namespace updater_fixture;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::StartsWith;

using Event = std::pair<std::string, json>;

// The events of one run of the task, as the web views would receive them.
struct EventLog {
  // Guards the events and the count, which the task's callback writes while the test, or the
  // server's chunk callback, waits on them.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Event> events;
  // Kept apart from the list so that wait_for_pieces can test a number rather than search the
  // events each time it wakes.
  std::size_t downloading = 0;

  // The callback keeps a pointer to this log, so the log must outlive the run; waiting for the end
  // before leaving the scope ensures that. The notification is sent under the lock, so a waiter
  // cannot return and destroy the log while it is still being sent.
  ipc::EventSink sink() {
    return [this](const std::string& name, const json& payload) {
      std::lock_guard lock(mutex);
      events.emplace_back(name, payload);
      if (name == "update:downloading") ++downloading;
      changed.notify_all();
    };
  }

  // Each of these three closes a run. A new closing event has to be added here, or wait_for_end
  // would sit out its full time and fail.
  static bool is_last(const std::string& name) {
    return name == "update:none" || name == "update:installed" || name == "update:error";
  }

  // Waits for the run's last event and returns every event of the run.
  std::vector<Event> wait_for_end() {
    std::unique_lock lock(mutex);
    // Only the newest event is tested, so a log that already holds a finished run satisfies this
    // at once; a further run therefore needs a log of its own. After 60 seconds the test fails but
    // still returns the events so far, which show where the task stopped.
    bool ended = changed.wait_for(lock, std::chrono::seconds(60),
                                  [this] { return !events.empty() && is_last(events.back().first); });
    EXPECT_TRUE(ended) << "the update task did not finish";
    return events;
  }

  // Holds the server until the client has reported `count` pieces.
  void wait_for_pieces(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return downloading >= count; });
  }
};

struct UpdateTask : ::testing::Test {
  ReleaseKey key;
  ReleaseServer server;
  InstalledBuild installed;
  EventLog log;
  // 9192 bytes is the sum of the chunks 4096, 4096 and 1000 used in the tests that send the
  // package in pieces.
  std::string package = package_bytes(9192, 11);

  // Every run takes 0.11.0 as the running version, so a version in a test is newer or older
  // measured against that. The settings are built anew on each call, so a test can change its copy
  // without touching another run.
  shell::updater::Settings settings() {
    return {.endpoints = {server.url("/latest.json")},
            .pubkey = key.pubkey(),
            .current_version = "0.11.0",
            .install_path = installed.path};
  }

  std::vector<Event> run(shell::updater::Settings with) {
    // The delay of zero makes the task begin without the wait it can be given before its first
    // check.
    update_task::start_update_task(log.sink(), std::move(with), std::chrono::seconds(0));
    return log.wait_for_end();
  }
  std::vector<Event> run() { return run(settings()); }
};

// A loopback port that was free a moment ago: nothing listens there.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which asks the system to choose a free one; getsockname then writes the
  // chosen port back into this address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The socket is closed by now, so a connection to this port finds no listener. The port is
  // stored in network byte order and must be turned round before it can go into a URL.
  return ntohs(address.sin_port);
}

// Without a second argument the payload is JSON null, which is what the events that carry no data
// are compared with.
Event event(std::string name, json payload = nullptr) { return {std::move(name), std::move(payload)}; }

TEST_F(UpdateTask, InstallsANewerVersionWithoutTouchingTheRunningOne) {
  server.package = package;
  server.offer("0.12.0", key.sign(package, "0.12.0"));

  auto events = run();
  // The shortest good run has five events: checking, available, one downloading, installing and
  // installed. Fewer would make the fixed positions below invalid.
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[0], event("update:checking"));
  EXPECT_EQ(events[1], event("update:available", "0.12.0"));
  std::size_t received = 0;
  // The bound leaves out the last two events, so with five events only index 2 is looked at. The
  // number of pieces is open, since it depends on how the data arrives.
  for (std::size_t i = 2; i + 2 < events.size(); ++i) {
    EXPECT_EQ(events[i].first, "update:downloading");
    EXPECT_EQ(events[i].second["total"], 9192);
    // Each event carries the size of its own piece and not a running total, so the sizes have to
    // be added up to reach the 9192 bytes.
    received += events[i].second["downloaded"].get<std::size_t>();
  }
  EXPECT_EQ(received, package.size());
  EXPECT_EQ(events[events.size() - 2], event("update:installing"));
  EXPECT_EQ(events.back(), event("update:installed", "0.12.0"));

  EXPECT_EQ(read_file(installed.path), package);
  // The new file must take over the old one's mode, or the program might no longer start or might
  // be open to more users.
  EXPECT_EQ(installed.mode(), fs::perms(0750));
  // The folder holds only the executable, so no temporary or backup file stays behind.
  EXPECT_THAT(installed.files(), ElementsAre("trovena"));
}

TEST_F(UpdateTask, ReportsEveryPieceOfTheDownload) {
  server.package = package;
  server.chunks = {4096, 4096, 1000};
  // Before sending chunk `index` the server waits until that many pieces have been reported.
  // Without this the client could read two chunks in one go, and the exact list of three events
  // below would depend on timing.
  server.before_chunk = [this](std::size_t index) { log.wait_for_pieces(index); };
  // The legacy form of the signature is used here, so a full install covers that form as well as
  // the default one.
  server.offer("0.12.0", key.sign(package, "0.12.0", /*legacy=*/true));

  auto events = run();
  EXPECT_THAT(events, ElementsAre(event("update:checking"), event("update:available", "0.12.0"),
                                  event("update:downloading", {{"downloaded", 4096}, {"total", 9192}}),
                                  event("update:downloading", {{"downloaded", 4096}, {"total", 9192}}),
                                  event("update:downloading", {{"downloaded", 1000}, {"total", 9192}}),
                                  event("update:installing"), event("update:installed", "0.12.0")));
  // The text form pins what a web view receives: plain integers under exactly these names.
  EXPECT_EQ(events[2].second.dump(), R"({"downloaded":4096,"total":9192})");
}

TEST_F(UpdateTask, ReportsNoneWhenTheFeedNamesTheRunningVersion) {
  // A properly signed package is on offer, so it is the equal version alone that ends the run.
  server.offer("0.11.0", key.sign(package, "0.11.0"));
  EXPECT_THAT(run(), ElementsAre(event("update:checking"), event("update:none")));
  EXPECT_EQ(read_file(installed.path), installed.content);
}

TEST_F(UpdateTask, ABadSignatureInstallsNothing) {
  server.package = package;
  auto tampered = package;
  // One flipped bit in the signed copy is enough: the signature belongs to other bytes than the
  // ones the server sends.
  tampered[100] ^= 1;
  server.offer("0.12.0", key.sign(tampered, "0.12.0"));

  auto events = run();
  ASSERT_GE(events.size(), 4u);
  // The installing event comes before the signature is judged, so seeing it does not mean that the
  // new file has been put in place.
  EXPECT_EQ(events[events.size() - 2], event("update:installing"));
  EXPECT_EQ(events.back(), event("update:error",
                                 "the update package failed signature verification: the signature "
                                 "does not match the file"));
  // After the refusal the old content, its mode and the folder must be as they were, so the
  // program can still be started.
  EXPECT_EQ(read_file(installed.path), installed.content);
  EXPECT_EQ(installed.mode(), fs::perms(0750));
  EXPECT_THAT(installed.files(), ElementsAre("trovena"));
}

TEST_F(UpdateTask, ReportsAFeedItCannotUse) {
  const std::string feed_url = server.url("/latest.json");
  struct Case {
    int status;
    std::string feed;
    std::string error;
  };
  // The broken feed is 12 characters long, so the parser reports the end of input at column 13.
  // The last feed is valid but names only another platform, which is an error and not "no update".
  const std::vector<Case> cases = {
      {404, "",
       "the release feed " + feed_url + " could not be fetched: the server answered with HTTP status 404"},
      {200, "{\"version\": ",
       "the release feed is not valid JSON: parse error at line 1, column 13: syntax error "
       "while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {200, R"({"version":"0.12.0","platforms":{"darwin-aarch64":{"url":"u","signature":"s"}}})",
       "the release feed offers no package for linux-x86_64"},
  };
  for (const auto& [status, feed, error] : cases) {
    SCOPED_TRACE(error);
    {
      // The server's threads share these fields, so they change under its mutex; the block ends
      // before the task starts, so the lock is not held during the fetch.
      std::lock_guard lock(server.mutex);
      server.feed_status = status;
      server.feed = feed;
    }
    // A fresh log for each case, since the old one already ends in a closing event and its wait
    // would return the previous run.
    EventLog one_run;
    update_task::start_update_task(one_run.sink(), settings(), std::chrono::seconds(0));
    EXPECT_THAT(one_run.wait_for_end(), ElementsAre(event("update:checking"), event("update:error", error)));
  }
  EXPECT_EQ(read_file(installed.path), installed.content);
}

TEST_F(UpdateTask, ReportsAnUnreachableFeedAndAnUpdaterItCannotMake) {
  auto unreachable = settings();
  unreachable.endpoints = {"http://127.0.0.1:" + std::to_string(free_port()) + "/latest.json"};
  auto events = run(unreachable);
  ASSERT_THAT(events, ElementsAre(event("update:checking"), ::testing::Field(&Event::first, "update:error")));
  // Only the beginning is compared, because the rest is the reason for the failed connection,
  // whose wording this test leaves open.
  EXPECT_THAT(events[1].second.get<std::string>(),
              StartsWith("the release feed " + unreachable.endpoints[0] + " could not be fetched: "));

  auto bad_key = settings();
  // The key is judged when the updater is made, after update:checking has been sent, so the page
  // still sees the start of the run before its error.
  bad_key.pubkey = "not a key";
  EventLog second;
  update_task::start_update_task(second.sink(), bad_key, std::chrono::seconds(0));
  EXPECT_THAT(second.wait_for_end(),
              ElementsAre(event("update:checking"),
                          event("update:error",
                                "the updater's public key is invalid: invalid minisign public key: "
                                "the key line is not base64")));
}

TEST_F(UpdateTask, RefusesAPackageNotSignedAsANewerVersionOfWhatTheFeedOffers) {
  struct Case {
    std::string name;
    std::string offered;  // what the feed claims
    std::string signed_as;
    // When set, it replaces the signature's whole trusted comment, which allows one that holds no
    // version at all.
    std::optional<std::string> trusted;  // the whole trusted comment, when not the release form
    std::string error;
  };
  // The version inside the signature decides, not the feed's claim. Offered as 9.9.9 but signed as
  // 0.10.0, the package is refused as older than 0.11.0; an equal version is not newer either.
  // 0.13.0 is newer than the running one but is refused because the feed offered 0.12.0.
  const Case cases[] = {
      {"an older release offered as a new one", "9.9.9", "0.10.0", std::nullopt,
       "the update package is signed as version 0.10.0, which is not newer than the running version 0.11.0: "
       "refused"},
      {"the running release again", "0.12.0", "0.11.0", std::nullopt,
       "the update package is signed as version 0.11.0, which is not newer than the running version 0.11.0: "
       "refused"},
      {"a release other than the one offered", "0.12.0", "0.13.0", std::nullopt,
       "the update package is signed as version 0.13.0, but the release feed offers it as 0.12.0: refused"},
      {"a signature that names no version", "0.12.0", "", "timestamp:1700000000\tfile:trovena",
       "the update package's signature names no version: its trusted comment must hold `version:<version>`"},
  };
  server.package = package;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.offer(c.offered, key.sign(package, c.signed_as, false, c.trusted));
    EventLog one_run;
    update_task::start_update_task(one_run.sink(), settings(), std::chrono::seconds(0));
    auto events = one_run.wait_for_end();
    ASSERT_GE(events.size(), 4u);
    // The offered version is announced as the feed states it, since the signature is judged only
    // later in the run.
    EXPECT_EQ(events[1], event("update:available", c.offered));
    EXPECT_EQ(events[events.size() - 2], event("update:installing"));
    EXPECT_EQ(events.back(), event("update:error", c.error));
    EXPECT_EQ(read_file(installed.path), installed.content);
    EXPECT_THAT(installed.files(), ElementsAre("trovena"));
  }
}

TEST_F(UpdateTask, RefusesAFeedOrPackageAboveItsCap) {
  const std::string package_url = server.url("/package");
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::uint64_t max_package_bytes;
    std::string error;
  };
  const Case cases[] = {
      {"a feed above 64 KiB",
       [&] {
         std::lock_guard lock(server.mutex);
         auto feed = json::parse(ReleaseServer::feed_for("0.12.0", package_url, key.sign(package, "0.12.0")));
         // The notes alone fill the 65536 bytes, so the rest of the JSON takes the feed over the
         // limit.
         feed["notes"] = std::string(64 * 1024, 'n');
         server.feed = feed.dump();
       },
       shell::updater::MAX_PACKAGE_BYTES,
       "the release feed " + server.url("/latest.json") +
           " could not be fetched: the response is larger than 64 KiB"},
      {"a package that announces more than 512 MiB",
       [&] {
         server.offer("0.12.0", key.sign(package, "0.12.0"));
         std::lock_guard lock(server.mutex);
         server.package_override = [](httplib::Response& response) {
           // The announced length is 536870913 bytes, one more than 512 MiB, so the smallest
           // excess is already refused.
           response.set_content_provider((512ull << 20) + 1, "application/octet-stream",
                                         [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                           // At most 64 KiB is built per call, so the server does
                                           // not need the whole announced body in memory.
                                           std::string zeros(std::min<std::size_t>(length, 65536), '\0');
                                           return sink.write(zeros.data(), zeros.size());
                                         });
         };
       },
       shell::updater::MAX_PACKAGE_BYTES,
       "the update package " + package_url + " could not be downloaded: the response is larger than 512 MiB"},
      {"a package that announces nothing and sends more than allowed",
       [&] {
         server.offer("0.12.0", key.sign(package, "0.12.0"));
         std::lock_guard lock(server.mutex);
         server.package_override = [](httplib::Response& response) {
           // A chunked answer carries no length, and this one has no end, so the client must count
           // what it receives. With a cap of 8192 bytes, the third piece of 4096 goes over it.
           response.set_chunked_content_provider("application/octet-stream",
                                                 [](std::size_t, httplib::DataSink& sink) {
                                                   std::string piece(4096, 'p');
                                                   return sink.write(piece.data(), piece.size());
                                                 });
         };
       },
       8 * 1024,
       "the update package " + package_url + " could not be downloaded: the response is larger than 8 KiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(server.mutex);
      // An override from the case before would answer this case's package request too, so it is
      // cleared before the case sets up its own.
      server.package_override = nullptr;
    }
    c.arrange();
    auto with = settings();
    with.max_package_bytes = c.max_package_bytes;
    EventLog one_run;
    update_task::start_update_task(one_run.sink(), with, std::chrono::seconds(0));
    auto events = one_run.wait_for_end();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), event("update:error", c.error));
    // A download that is too large has to stop before the install step, unlike a bad signature,
    // which is found after it has been announced.
    for (const auto& [name, payload] : events) EXPECT_NE(name, "update:installing");
    EXPECT_EQ(read_file(installed.path), installed.content);
    EXPECT_THAT(installed.files(), ElementsAre("trovena"));
  }
}

TEST_F(UpdateTask, LeavesAnExecutableTheUserCannotReplaceToThePackageManager) {
  // Folder permissions do not stop root, so under root the read-only folder below could not bring
  // about the refusal.
  if (rerun_as_nobody()) return;
  server.package = package;
  server.offer("0.12.0", key.sign(package, "0.12.0"));
  std::vector<Event> events;
  {
    // The block limits the read-only folder to the run itself; the checks on the installed file
    // come after it.
    ReadOnlyFolder closed(installed.dir.path);
    events = run();
  }
  // The refusal comes before update:available and before any download. The message names the
  // version instead, so the user still learns that there is one.
  EXPECT_THAT(events, ElementsAre(event("update:checking"),
                                  event("update:error", "Version 0.12.0 is available, but " +
                                                            installed.path.string() +
                                                            " is installed by the system's package manager: "
                                                            "update it there")));
  EXPECT_EQ(read_file(installed.path), installed.content);
  EXPECT_THAT(installed.files(), ElementsAre("trovena"));
}

// Holds the package's download after its first piece until opened (at the latest when it goes).
struct HeldDownload {
  std::promise<void> opened;
  // A shared future can be waited on by several downloads and stays ready once set, so a download
  // after the release is not held. It is made from `opened`, which must therefore be declared
  // first.
  std::shared_future<void> open = opened.get_future().share();
  bool done = false;

  explicit HeldDownload(ReleaseServer& server) {
    std::lock_guard lock(server.mutex);
    // The callback takes its own copy of the future and no pointer to this object, so the server
    // may still call it after the object is gone.
    server.before_chunk = [wait = open](std::size_t index) {
      // Chunks count from 0, so the first one goes out and the client reports a piece; the second
      // waits. The download is then known to be running but cannot finish.
      if (index == 1) wait.wait();
    };
  }
  void release() {
    // Setting a promise twice throws, and both a test and the destructor call this, so only the
    // first call sets it.
    if (!std::exchange(done, true)) opened.set_value();
  }
  // If an assertion leaves the test early, this still lets the server's waiting thread go on.
  ~HeldDownload() { release(); }
};

// The page's install command as the page calls it: check, then download and install.
struct PageCommands {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t progress = 0;
  // Declared last, so that the mutex, the condition and the count its callback uses exist before
  // it and are destroyed after it.
  ipc::Dispatcher dispatch;

  explicit PageCommands(shell::updater::Settings settings)
      : dispatch(shell::updater::make_command_dispatcher(std::move(settings),
                                                         [this](const std::string&, const json&) {
                                                           std::lock_guard lock(mutex);
                                                           ++progress;
                                                           changed.notify_all();
                                                         })) {}

  // Until the page's download has received a piece.
  void wait_for_progress() {
    std::unique_lock lock(mutex);
    // The wait ends with the first progress event of the page's download, which shows that the
    // download has begun and not merely been asked for.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [this] { return progress > 0; }));
  }

  ipc::Result call(std::string_view name) {
    // Shared with the callback, so an answer that comes after the time-out still finds its promise
    // although this function has returned.
    auto answer = std::make_shared<std::promise<ipc::Result>>();
    auto future = answer->get_future();
    // The dispatcher returns true when it knows the command; the result itself comes through the
    // callback, possibly on another thread.
    EXPECT_TRUE(dispatch({.name = std::string(name), .payload = {}},
                         [answer](ipc::Result result) { answer->set_value(std::move(result)); }));
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
      return std::unexpected("no answer");
    return future.get();
  }
  std::future<ipc::Result> install() {
    // call blocks until the install has ended, so it runs on a thread of its own. A future from
    // std::async waits in its destructor, so a held download must be released before this one goes
    // out of scope.
    return std::async(std::launch::async,
                      [this] { return call(shell::updater::DOWNLOAD_AND_INSTALL_COMMAND); });
  }
};

// The same text is expected in both directions, whether the task or the page comes second.
const std::string SECOND_DOWNLOAD_REFUSAL =
    "the update to version 0.12.0 is already being downloaded and installed: try again when it has finished";

TEST_F(UpdateTask, ThePageStartsNoSecondDownloadWhileTheTaskDownloads) {
  server.package = package;
  server.chunks = {4096, 4096, 1000};
  server.offer("0.12.0", key.sign(package, "0.12.0"));
  HeldDownload held(server);
  PageCommands page(settings());
  // The page has to check first: its install command works on the update that the check found.
  ASSERT_TRUE(page.call(shell::updater::CHECK_COMMAND));

  update_task::start_update_task(log.sink(), settings(), std::chrono::seconds(0));
  // One reported piece shows that the task's download is under way, and the held second chunk
  // keeps it so while the page asks.
  log.wait_for_pieces(1);
  auto second = page.call(shell::updater::DOWNLOAD_AND_INSTALL_COMMAND);
  // Released before the assertion, so the task can finish whatever the page was answered.
  held.release();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), SECOND_DOWNLOAD_REFUSAL);
  EXPECT_EQ(log.wait_for_end().back(), event("update:installed", "0.12.0"));
  // A single request shows that the second download was refused before it reached the server.
  EXPECT_EQ(server.package_requests, 1);
  EXPECT_EQ(read_file(installed.path), package);
  EXPECT_THAT(installed.files(), ElementsAre("trovena"));

  // Once it has ended, the page may download again.
  EXPECT_TRUE(page.call(shell::updater::DOWNLOAD_AND_INSTALL_COMMAND));
  // The second request shows that the refusal ends with the download that caused it and does not
  // last for the life of the process.
  EXPECT_EQ(server.package_requests, 2);
}

TEST_F(UpdateTask, TheTaskStartsNoSecondDownloadWhileThePageDownloads) {
  server.package = package;
  server.chunks = {4096, 4096, 1000};
  server.offer("0.12.0", key.sign(package, "0.12.0"));
  HeldDownload held(server);
  PageCommands page(settings());
  ASSERT_TRUE(page.call(shell::updater::CHECK_COMMAND));
  auto first = page.install();
  // Without this wait the task might start its download first, and the page would be the one
  // refused.
  page.wait_for_progress();

  // This run ends while the page's download is still held, since the task is refused at once and
  // does not wait for its turn. Only then is the page's download let go.
  auto events = run();
  held.release();
  // The check itself is still allowed, so the new version is announced; no downloading event
  // follows it.
  EXPECT_THAT(events, ElementsAre(event("update:checking"), event("update:available", "0.12.0"),
                                  event("update:error", SECOND_DOWNLOAD_REFUSAL)));
  auto installed_by_page = first.get();
  EXPECT_TRUE(installed_by_page) << installed_by_page.error();
  EXPECT_EQ(server.package_requests, 1);
  EXPECT_EQ(read_file(installed.path), package);
}

TEST(UpdatePackageManager, OwnsWhatIsInstalledUnderUsrButNotUsrLocal) {
  // The prefix is matched by whole folder names, so /usrlocal does not count as /usr. /usr/local
  // is taken out although it lies under /usr, and /opt and home folders are not managed.
  const std::pair<const char*, bool> cases[] = {
      {"/usr/bin/trovena", true},        {"/usr/lib/trovena/trovena", true},
      {"/usr/local/bin/trovena", false}, {"/home/ada/.local/bin/trovena", false},
      {"/usrlocal/bin/trovena", false},  {"/opt/trovena/trovena", false},
  };
  for (const auto& [path, managed] : cases)
    EXPECT_EQ(shell::updater::in_package_manager_prefix(path), managed) << path;
}

}  // namespace
