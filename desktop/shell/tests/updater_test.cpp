/*
 * Checks the updater from version parsing up to replacing the installed executable. The plain
 * tests call the version, feed and settings functions directly and compare whole error messages,
 * so a change of wording there must be made here too. The command tests go through a dispatcher
 * instead: a release server and a signing key stand ready, the check command fetches the feed, and
 * the install command acts on the offer that check left behind, so it has to come second. The last
 * tests put leftover download files beside an installed build and look at which ones a clean-up
 * removes.
 */
#include "shell/updater.h"

#include "shell/updater_commands.h"
#include "updater_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

using namespace updater_fixture;
using nlohmann::json;
using shell::updater::compare_precedence;
using shell::updater::parse_version;

TEST(UpdaterVersion, OrdersBySemanticVersionPrecedence) {
  // Each is above every one before it.
  const std::vector<std::string> ascending = {
      "0.9.0",      "0.11.0",       "1.0.0-0.3.7",    "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",  "1.0.0-rc.1",  "1.0.0",         "1.0.1",
      "1.1.0",      "1.10.0",       "2.0.0-x.7.z.92", "2.0.0",       "10.0.0",
  };
  // Every pair is compared in both directions and each version with itself, so the expected result
  // is just the order of the indices. For example "1.0.0-beta.2" (7) against "1.0.0-beta.11" (8)
  // must give less, where comparing the identifiers as text would give greater.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      auto a = parse_version(ascending[i]);
      auto b = parse_version(ascending[j]);
      // Stops the test before the dereferences below, which are undefined when parsing failed.
      ASSERT_TRUE(a && b) << ascending[i] << " " << ascending[j];
      EXPECT_EQ(compare_precedence(*a, *b), i <=> j) << ascending[i] << " vs " << ascending[j];
    }
  }

  // Build metadata plays no part.
  const std::vector<std::pair<std::string, std::string>> equivalent = {
      {"1.0.0+20130313144700", "1.0.0"},
      {"1.0.0-beta+exp.sha.5114f85", "1.0.0-beta+other"},
      {"1.0.0-rc.1+001", "1.0.0-rc.1"},
  };
  // The expected result is equivalent rather than equal: the texts differ, yet neither version
  // ranks above the other.
  for (const auto& [a, b] : equivalent) {
    auto va = parse_version(a);
    auto vb = parse_version(b);
    ASSERT_TRUE(va && vb) << a << " " << b;
    EXPECT_EQ(compare_precedence(*va, *vb), std::weak_ordering::equivalent) << a << " vs " << b;
  }
}

TEST(UpdaterVersion, RejectsWhatIsNotASemanticVersion) {
  // Among these are leading zeros in numeric parts ("01.2.3", "1.2.3-01"), empty identifiers
  // ("1.2.3-", "1.2.3-a..b") and surrounding spaces, which are not trimmed. 18446744073709551616
  // is 2^64, one more than an unsigned 64-bit number holds.
  for (std::string text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", " 1.2.3", "1.2.3 ", "01.2.3", "1.02.3",
                           "1.2.03", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b", "1.2.3+a..b",
                           "1.-2.3", "18446744073709551616.0.0", "1.2.x"}) {
    auto version = parse_version(text);
    ASSERT_FALSE(version) << text;
    // The message quotes the input unchanged, so the empty text yields a pair of backquotes with
    // nothing between them.
    EXPECT_EQ(version.error(), "`" + text + "` is not a semantic version");
  }
  // Near misses of the list above that must parse. A leading zero is allowed once the identifier
  // holds a letter ("0a") and anywhere in build metadata ("+001"). 18446744073709551615 is 2^64 -
  // 1, the largest major number accepted, while a numeric pre-release identifier has no such
  // limit.
  for (std::string text : {"0.0.0", "1.2.3-0", "1.2.3-0a", "1.2.3-a-b.-", "1.2.3+001",
                           "18446744073709551615.0.0", "1.2.3-99999999999999999999999"}) {
    EXPECT_TRUE(parse_version(text)) << text;
  }
  // Numeric identifiers beyond 64 bits still compare by value.
  EXPECT_EQ(compare_precedence(*parse_version("1.0.0-99999999999999999999998"),
                               *parse_version("1.0.0-99999999999999999999999")),
            std::weak_ordering::less);
}

// Makes an updater for the feed tests, which pass the feed's text in themselves, so the endpoint
// serves only to satisfy the settings. The key pair lasts no longer than this call, which is
// enough because those tests verify no signature.
shell::updater::Updater updater_at(const std::string& current_version) {
  ReleaseKey key;
  auto updater = shell::updater::make_updater(
      {.endpoints = {"http://127.0.0.1:1/"}, .pubkey = key.pubkey(), .current_version = current_version});
  // A fatal ASSERT returns without a value, so it cannot stand in a function that returns one. The
  // streamed error() is evaluated only when the expectation fails.
  EXPECT_TRUE(updater) << updater.error();
  return *updater;
}

TEST(UpdaterFeed, OffersOnlyAHigherVersion) {
  auto updater = updater_at("0.11.0");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0.11.0", false}, {"0.10.9", false},       {"0.11.0+build.7", false}, {"0.11.0-rc.1", false},
      {"0.11.1", true},  {"0.12.0-beta.1", true}, {"1.0.0", true},
  };
  // "0.11.0+build.7" equals the running version because build metadata is ignored, and
  // "0.11.0-rc.1" ranks below its release, so neither is offered. "0.12.0-beta.1" is offered:
  // being a pre-release does not hold a higher version back.
  for (const auto& [version, offered] : cases) {
    auto result = shell::updater::read_feed(ReleaseServer::feed_for(version, "https://r/p", "c2ln"), updater);
    ASSERT_TRUE(result) << version << ": " << result.error();
    // The result has two layers: the outer one fails when the feed cannot be used, the inner one
    // is empty when the feed is fine but holds nothing newer.
    EXPECT_EQ(result->has_value(), offered) << version;
  }

  auto update = shell::updater::read_feed(ReleaseServer::feed_for("0.12.0", "https://r/p", "c2ln"), updater);
  ASSERT_TRUE(update && *update);
  EXPECT_EQ((*update)->url, "https://r/p");
  EXPECT_EQ((*update)->signature, "c2ln");
  // The whole object is compared, so the package's URL and signature must not appear in what the
  // front end receives.
  EXPECT_EQ(to_json(**update), (json{{"version", "0.12.0"},
                                     {"current_version", "0.11.0"},
                                     {"notes", "Faster start-up"},
                                     {"pub_date", "2025-01-02T03:04:05Z"}}));

  // Notes and date are optional.
  auto bare = shell::updater::read_feed(
      R"({"version":"0.12.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})", updater);
  ASSERT_TRUE(bare && *bare) << bare.error();
  EXPECT_EQ(to_json(**bare)["notes"], nullptr);
  EXPECT_EQ(to_json(**bare)["pub_date"], nullptr);
}

// Several bodies have more than one fault and so pin the order of the checks: the feed with a
// numeric `notes` also lacks `platforms`, yet `notes` is what gets reported. The first message
// includes the JSON library's own text and depends on its wording.
TEST(UpdaterFeed, ExplainsAFeedItCannotUse) {
  auto updater = updater_at("0.11.0");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<html>",
       "the release feed is not valid JSON: parse error at line 1, column 1: syntax error while parsing "
       "value - invalid literal; last read: '<'"},
      {"[]", "the release feed is not a JSON object"},
      {"{}", "the release feed lacks `version`"},
      {R"({"version":12})", "the release feed's `version` is not a string"},
      {R"({"version":"v0.12.0"})", "the release feed's version `v0.12.0` is not a semantic version"},
      {R"({"version":"0.12.0","notes":5})", "the release feed's `notes` is not a string"},
      {R"({"version":"0.12.0"})", "the release feed lacks the object `platforms`"},
      {R"({"version":"0.12.0","platforms":{"darwin-aarch64":{}}})",
       "the release feed offers no package for linux-x86_64"},
      {R"({"version":"0.12.0","platforms":{"linux-x86_64":"x"}})",
       "the release feed's `platforms.linux-x86_64` is not an object"},
      {R"({"version":"0.12.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
       "the release feed lacks `platforms.linux-x86_64.url`"},
      {R"({"version":"0.12.0","platforms":{"linux-x86_64":{"url":"u","signature":null}}})",
       "the release feed's `platforms.linux-x86_64.signature` is not a string"},
  };
  for (const auto& [body, message] : cases) {
    auto result = shell::updater::read_feed(body, updater);
    ASSERT_FALSE(result) << body;
    EXPECT_EQ(result.error(), message) << body;
  }
}

TEST(UpdaterSettings, ReadsTheKeyAndTheRunningVersion) {
  ReleaseKey key;
  auto key_file = read_file(key.dir.path / "key.pub");
  // The public key file has a comment line and then the key line. This cuts out the second,
  // without its line break; erase throws if that closing line break is not there.
  auto key_line = key_file.substr(key_file.find('\n') + 1);
  key_line.erase(key_line.find('\n'));

  // Both the form the fixture hands out and the bare key line must be accepted and lead to the
  // same key.
  for (const auto& pubkey : {key.pubkey(), key_line}) {
    auto updater = shell::updater::make_updater(
        {.endpoints = {"http://127.0.0.1:1/"}, .pubkey = pubkey, .current_version = "1.0.0"});
    ASSERT_TRUE(updater) << pubkey << ": " << updater.error();
    // Rebuilds the file's comment line from the parsed key, which shows that the key id was read
    // with its bytes in the order the file prints them.
    EXPECT_EQ("untrusted comment: minisign public key " + minisign::key_id_hex(updater->public_key.key_id),
              key_file.substr(0, key_file.find('\n')));
    // With no install path the running executable is the one to replace.
    EXPECT_EQ(updater->install_path, fs::read_symlink("/proc/self/exe"));
  }

  // "RWQ" has three characters, not a whole group of four, so it already fails as base64. "RWQ="
  // is a whole group, but with one "=" it carries only 2 bytes of the 42 needed; it is wrapped
  // here as a complete key file, the other accepted form.
  const std::vector<std::pair<shell::updater::Settings, std::string>> cases = {
      {{.endpoints = {}, .pubkey = key_line, .current_version = "1.0.0"},
       "the updater has no release feed endpoint"},
      {{.endpoints = {"http://h/"}, .pubkey = "RWQ", .current_version = "1.0.0"},
       "the updater's public key is invalid: invalid minisign public key: the key line is not base64"},
      {{.endpoints = {"http://h/"},
        .pubkey = base64("untrusted comment: x\nRWQ=\n"),
        .current_version = "1.0.0"},
       "the updater's public key is invalid: invalid minisign public key: expected 42 bytes, found 2"},
      {{.endpoints = {"http://h/"}, .pubkey = key_line, .current_version = "1.0"},
       "the running version `1.0` is not a semantic version"},
  };
  for (const auto& [settings, message] : cases) {
    auto updater = shell::updater::make_updater(settings);
    ASSERT_FALSE(updater) << message;
    EXPECT_EQ(updater.error(), message);
  }
}

// Events of the shell's built-in updater commands.
struct Recorder {
  // Guards `progress` while events arrive, possibly on another thread. The tests read the list
  // without it, but only after the command's answer has come, which has to follow the last event.
  std::mutex mutex;
  std::vector<json> progress;

  // The returned function holds a plain pointer to this recorder, which must therefore outlive
  // every dispatcher given the sink. In the tests it is a fixture member and the dispatcher a
  // local, so the dispatcher goes first.
  ipc::EventSink sink() {
    return [this](const std::string& name, const json& payload) {
      EXPECT_EQ(name, shell::updater::PROGRESS_EVENT);
      std::lock_guard lock(mutex);
      progress.push_back(payload);
    };
  }
};

// Turns the dispatcher's callback into a blocking call. A command that is declined, or not
// answered in time, becomes an error with its own text, so a failed assertion shows which of the
// two happened.
ipc::Result call(const ipc::Dispatcher& dispatch, const std::string& name) {
  // Shared with the callback so that an answer arriving after the time-out below still finds a
  // live promise. The promise takes one value: a second answer would throw.
  auto answer = std::make_shared<std::promise<ipc::Result>>();
  auto future = answer->get_future();
  bool handled =
      dispatch({.name = name, .payload = {}}, [answer](ipc::Result result) { answer->set_value(result); });
  // A declined command will never be answered, so waiting for it would only use up the full
  // minute.
  if (!handled) return std::unexpected("declined");
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    return std::unexpected("no answer");
  return future.get();
}

// GoogleTest builds a new fixture for each test, so no key, server state, installed file or
// recorded event carries over from one to the next.
struct UpdaterCommands : ::testing::Test {
  ReleaseKey key;
  ReleaseServer server;
  InstalledBuild installed;
  Recorder events;
  std::string package = package_bytes(20000, 7);

  // Built afresh at each call, so a test may change its copy, such as the endpoints or the install
  // path, without touching the fixture.
  shell::updater::Settings settings() {
    return {.endpoints = {server.url("/latest.json")},
            .pubkey = key.pubkey(),
            .current_version = "0.11.0",
            .install_path = installed.path};
  }
};

TEST_F(UpdaterCommands, CheckThenDownloadAndInstallReplacesTheExecutable) {
  server.package = package;
  // The two pieces add up to the package: 16384 + 3616 = 20000 bytes.
  server.chunks = {16384, 3616};
  server.offer("0.12.0", key.sign(package, "0.12.0"));
  auto dispatch = shell::updater::make_command_dispatcher(settings(), events.sink());

  auto offered = call(dispatch, std::string(shell::updater::CHECK_COMMAND));
  ASSERT_TRUE(offered) << offered.error();
  EXPECT_EQ(*offered, (json{{"version", "0.12.0"},
                            {"current_version", "0.11.0"},
                            {"notes", "Faster start-up"},
                            {"pub_date", "2025-01-02T03:04:05Z"}}));

  auto result = call(dispatch, std::string(shell::updater::DOWNLOAD_AND_INSTALL_COMMAND));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, nullptr);
  EXPECT_EQ(read_file(installed.path), package);
  // The new file must take over the old one's mode. A staged package is created with 0600, so
  // without that step the installed program could no longer be executed.
  EXPECT_EQ(installed.mode(), fs::perms(0750));
  // Nothing else may remain in the folder, in particular no staged package.
  EXPECT_THAT(installed.files(), ::testing::ElementsAre("trovena"));

  // At least "started", one "progress" and "finished". The exact count is left open because the
  // network may split or join the server's chunks; only the sum of the lengths is fixed.
  ASSERT_GE(events.progress.size(), 3u);
  EXPECT_EQ(events.progress.front(), (json{{"event", "started"}, {"content_length", 20000}}));
  EXPECT_EQ(events.progress.back(), (json{{"event", "finished"}}));
  std::size_t received = 0;
  // Skips the first and the last event, which were checked above.
  for (std::size_t i = 1; i + 1 < events.progress.size(); ++i) {
    EXPECT_EQ(events.progress[i]["event"], "progress");
    received += events.progress[i]["chunk_length"].get<std::size_t>();
  }
  EXPECT_EQ(received, package.size());

  // A name the updater does not know is refused through the return value, which is how `call`
  // tells a declined command from a failed one.
  EXPECT_FALSE(dispatch({.name = "shell:updater_install", .payload = {}}, [](ipc::Result) {}));
}

TEST_F(UpdaterCommands, AnswersNullWhenCurrentAndRefusesToInstallWithoutAnOffer) {
  server.offer("0.11.0", key.sign(package, "0.11.0"));
  auto dispatch = shell::updater::make_command_dispatcher(settings(), events.sink());

  auto offered = call(dispatch, std::string(shell::updater::CHECK_COMMAND));
  ASSERT_TRUE(offered) << offered.error();
  // Being up to date is a success with a null answer, not an error. It also leaves no offer, which
  // is why the install below is refused.
  EXPECT_EQ(*offered, nullptr);
  auto result = call(dispatch, std::string(shell::updater::DOWNLOAD_AND_INSTALL_COMMAND));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "there is no update to install: check for updates first");
  EXPECT_EQ(read_file(installed.path), installed.content);
}

TEST_F(UpdaterCommands, AsksTheNextEndpointWhenOneFails) {
  server.package = package;
  server.offer("0.12.0", key.sign(package, "0.12.0"));
  auto with_fallback = settings();
  // Put in front of the working endpoint, so the offer can only have come from the second one
  // asked.
  with_fallback.endpoints.insert(with_fallback.endpoints.begin(), server.url("/missing.json"));
  auto dispatch = shell::updater::make_command_dispatcher(with_fallback, events.sink());

  auto offered = call(dispatch, std::string(shell::updater::CHECK_COMMAND));
  ASSERT_TRUE(offered) << offered.error();
  EXPECT_EQ((*offered)["version"], "0.12.0");
}

TEST_F(UpdaterCommands, AFailedInstallLeavesTheInstalledBuildAsItWas) {
  ReleaseKey other_key;
  struct Case {
    std::string name;
    std::function<void(UpdaterCommands&)> arrange;
    std::string error;
  };
  // Each case prepares the server for one way to fail: wrong key, wrong bytes, an unreadable
  // signature or a package that cannot be fetched. The first text stops before the key ids, which
  // differ from run to run, so the errors are compared by their beginning.
  const std::vector<Case> cases = {
      {"signed by another key",
       [&](UpdaterCommands& t) { t.server.offer("0.12.0", other_key.sign(t.package, "0.12.0")); },
       "the update package failed signature verification: the signature was made with key "},
      {"signature of other bytes",
       [](UpdaterCommands& t) { t.server.offer("0.12.0", t.key.sign(t.package + "!", "0.12.0")); },
       "the update package failed signature verification: the signature does not match the file"},
      {"legacy signature of other bytes",
       [](UpdaterCommands& t) { t.server.offer("0.12.0", t.key.sign("other", "0.12.0", true)); },
       "the update package failed signature verification: the signature does not match the file"},
      {"signature not base64", [](UpdaterCommands& t) { t.server.offer("0.12.0", "not base64!"); },
       "the update package's signature is not base64"},
      {"signature not a minisig file", [](UpdaterCommands& t) { t.server.offer("0.12.0", base64("hello")); },
       "the update package's signature cannot be read: invalid minisign signature: expected 4 lines, found "
       "1"},
      {"package missing",
       [](UpdaterCommands& t) {
         t.server.package_status = 404;
         t.server.offer("0.12.0", t.key.sign(t.package, "0.12.0"));
       },
       "the update package " + server.url("/package") +
           " could not be downloaded: the server answered with HTTP status 404"},
  };
  for (const auto& [name, arrange, error] : cases) {
    SCOPED_TRACE(name);
    // The cases share one server, so what an earlier one may have changed is set back first; this
    // keeps their order free.
    server.package = package;
    server.package_status = 200;
    arrange(*this);
    // A new dispatcher for each case starts without an offer, so the install can only use the one
    // from its own check.
    auto dispatch = shell::updater::make_command_dispatcher(settings(), events.sink());
    // The check has to succeed even with a broken signature or a missing package: both come to
    // light only during the install.
    ASSERT_TRUE(call(dispatch, std::string(shell::updater::CHECK_COMMAND)));

    auto result = call(dispatch, std::string(shell::updater::DOWNLOAD_AND_INSTALL_COMMAND));
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error(), ::testing::StartsWith(error));
    EXPECT_EQ(read_file(installed.path), installed.content);
    EXPECT_EQ(installed.mode(), fs::perms(0750));
    EXPECT_THAT(installed.files(), ::testing::ElementsAre("trovena"));
  }
}

TEST_F(UpdaterCommands, LeavesAnExecutableTheUserCannotReplaceToThePackageManager) {
  // Root may write to a folder whatever its permission bits say, so the refusal tested here can
  // only be seen as an ordinary user.
  if (rerun_as_nobody()) return;
  server.package = package;
  server.offer("0.12.0", key.sign(package, "0.12.0"));
  auto dispatch = shell::updater::make_command_dispatcher(settings(), events.sink());
  // Renaming a file over another needs write permission on the folder, not on the file, so closing
  // the folder is what makes the executable irreplaceable. The guard is held until the test ends.
  ReadOnlyFolder closed(installed.dir.path);

  auto offered = call(dispatch, std::string(shell::updater::CHECK_COMMAND));
  // The newer version is reported as an error rather than an offer, and nothing is kept for the
  // install command, which then answers as if no check had been made.
  ASSERT_FALSE(offered);
  EXPECT_EQ(offered.error(), "Version 0.12.0 is available, but " + installed.path.string() +
                                 " is installed by the system's package manager: update it there");
  auto result = call(dispatch, std::string(shell::updater::DOWNLOAD_AND_INSTALL_COMMAND));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "there is no update to install: check for updates first");
  EXPECT_EQ(read_file(installed.path), installed.content);
  EXPECT_THAT(installed.files(), ::testing::ElementsAre("trovena"));
  // No event at all means that the download was never begun.
  EXPECT_TRUE(events.progress.empty());
}

TEST_F(UpdaterCommands, ReplacesTheFileALinkToTheExecutablePointsTo) {
  server.package = package;
  server.offer("0.12.0", key.sign(package, "0.12.0"));
  auto link = installed.dir.path / "current";
  fs::create_symlink(installed.path, link);
  auto through_link = settings();
  through_link.install_path = link;
  auto dispatch = shell::updater::make_command_dispatcher(through_link, events.sink());

  ASSERT_TRUE(call(dispatch, std::string(shell::updater::CHECK_COMMAND)));
  auto result = call(dispatch, std::string(shell::updater::DOWNLOAD_AND_INSTALL_COMMAND));
  ASSERT_TRUE(result) << result.error();
  // Renaming onto the link's own path would have turned the link into a regular file and left the
  // real executable old, so the link has to be resolved first.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(installed.path), package);
  EXPECT_EQ(installed.mode(), fs::perms(0750));
  EXPECT_THAT(installed.files(), ::testing::UnorderedElementsAre("trovena", "current"));
}

// A staged package that a process left behind when it ended mid-download, as that process made it.
fs::path left_behind(const fs::path& dir, const std::string& letters) {
  // The name is a dot, the executable's name, ".update-" and the six characters that mkostemp
  // fills in, so "a1B2c3" gives ".trovena.update-a1B2c3".
  auto path = dir / (".trovena.update-" + letters);
  write_file(path, "part of a package");
  ::chmod(path.c_str(), 0600);
  return path;
}

TEST(UpdaterStagedPackages, StaleOnesAreRemovedAndNothingElse) {
  InstalledBuild installed;
  const auto& dir = installed.dir.path;
  left_behind(dir, "a1B2c3");
  left_behind(dir, "ZZZZZZ");
  // Not names of staged packages of this executable: another program's, or not mkostemp's six.
  for (const char* name : {".other.update-a1B2c3", ".trovena.update-a1B2c", ".trovena.update-a1B2c3d",
                           ".trovena.update-a1B2-3", "trovena.update-a1B2c3", ".trovena.update-a1B2c3.bak"})
    write_file(dir / name, "kept");
  // "folder" and "linked" have six letters each, so these two names do match the pattern; only not
  // being regular files keeps them from removal.
  fs::create_directory(dir / ".trovena.update-folder");
  fs::create_symlink(installed.path, dir / ".trovena.update-linked");
  // One whose download still runs, in this process.
  auto running = shell::updater::StagedPackage::create(installed.path);
  ASSERT_TRUE(running) << running.error();
  // Taken once the running download's file exists, so the comparison below covers that file too.
  auto before = installed.files();

  shell::updater::remove_stale_packages(installed.path);

  auto after = installed.files();
  // Exactly two fewer: together with the checks by name below, this shows that both stale files
  // went and that nothing was added or lost besides.
  EXPECT_EQ(after.size(), before.size() - 2);
  EXPECT_THAT(after, ::testing::Not(::testing::Contains(".trovena.update-a1B2c3")));
  EXPECT_THAT(after, ::testing::Not(::testing::Contains(".trovena.update-ZZZZZZ")));
  for (const auto& name : before) {
    if (name != ".trovena.update-a1B2c3" && name != ".trovena.update-ZZZZZZ") {
      EXPECT_THAT(after, ::testing::Contains(name));
    }
  }
}

TEST(UpdaterStagedPackages, AreFoundBesideTheFileALinkPointsTo) {
  InstalledBuild installed;
  TempDir elsewhere;
  auto link = elsewhere.path / "trovena";
  fs::create_symlink(installed.path, link);
  left_behind(installed.dir.path, "q9W8e7");

  // The link's own folder holds no staged package, so the clean-up must follow the link to find
  // the one beside the real file.
  shell::updater::remove_stale_packages(link);
  EXPECT_THAT(installed.files(), ::testing::ElementsAre("trovena"));
}

}  // namespace
