#pragma once
// What the updater tests share: a minisign key pair made by the real minisign tool, a release server
// on loopback that serves a feed and a package, and an installed executable in a temporary folder.
#include "../../support/tests/httplib_listen.h"
#include "shell/updater.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace updater_fixture {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const fs::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// Bytes that differ from one position to the next, so that a shifted or cut package shows.
inline std::string package_bytes(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
  return bytes;
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "updater-test.XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// A key pair of the real minisign tool.
struct ReleaseKey {
  TempDir dir;

  ReleaseKey() {
    run("-G -W -p '" + (dir.path / "key.pub").string() + "' -s '" + (dir.path / "key").string() + "'");
  }

  static void run(const std::string& arguments) {
    std::string command = "minisign " + arguments + " </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The updater setting: the public-key file in base64.
  std::string pubkey() const { return base64(read_file(dir.path / "key.pub")); }

  // The feed's `signature` of `content` as a release of `version` is signed: its .minisig text in
  // base64, with the version in the trusted comment (`trusted` in its place when given).
  std::string sign(std::string_view content, const std::string& version, bool legacy = false,
                   std::optional<std::string> trusted = std::nullopt) const {
    auto file = dir.path / "package";
    write_file(file, content);
    fs::remove(dir.path / "package.minisig");
    std::string comment = trusted.value_or("version:" + version + " file:trovena");
    run(std::string("-S ") + (legacy ? "-l " : "") + "-s '" + (dir.path / "key").string() + "' -m '" +
        file.string() + "' -t '" + comment + "'");
    return base64(read_file(dir.path / "package.minisig"));
  }
};

// Serves GET /latest.json (the feed) and GET /package, in the pieces listed in `chunks` (the whole
// package at once when empty) with its Content-Length announced.
struct ReleaseServer {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  std::mutex mutex;
  std::atomic<int> package_requests = 0;
  int feed_status = 200;
  std::string feed;
  int package_status = 200;
  std::string package;
  std::vector<std::size_t> chunks;
  // Answers GET /package in its place when set (a server that misbehaves).
  std::function<void(httplib::Response&)> package_override;
  // Called before piece `index` is written; the chunk tests wait there until the client has taken
  // the previous piece, so that pieces cannot merge on the way.
  std::function<void(std::size_t index)> before_chunk;

  ReleaseServer() {
    server.Get("/latest.json", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      response.status = feed_status;
      response.set_content(feed, "application/json");
    });
    server.Get("/package", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      ++package_requests;
      if (package_override) return package_override(response);
      response.status = package_status;
      if (package_status != 200) return;
      auto pieces = chunks.empty() ? std::vector<std::size_t>{package.size()} : chunks;
      response.set_content_provider(
          package.size(), "application/octet-stream",
          [this, pieces](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            std::size_t index = 0;
            for (std::size_t start = pieces.at(0); start <= offset; start += pieces.at(index)) ++index;
            if (before_chunk) before_chunk(index);
            return sink.write(package.data() + offset, std::min(pieces.at(index), package.size() - offset));
          });
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = test_servers::listen_in_background(server);
  }
  ~ReleaseServer() {
    server.stop();
    thread.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  // A feed offering `version` with the package at /package.
  static std::string feed_for(const std::string& version, const std::string& package_url,
                              const std::string& signature) {
    return nlohmann::json{
        {"version", version},
        {"notes", "Faster start-up"},
        {"pub_date", "2025-01-02T03:04:05Z"},
        {"platforms", {{"linux-x86_64", {{"url", package_url}, {"signature", signature}}}}},
    }
        .dump();
  }

  void offer(const std::string& version, const std::string& signature) {
    std::lock_guard lock(mutex);
    feed = feed_for(version, url("/package"), signature);
  }
};

// An executable installed in a temporary folder, with mode 0750.
struct InstalledBuild {
  TempDir dir;
  fs::path path = dir.path / "trovena";
  std::string content = "#!/bin/sh\necho old build\n";

  InstalledBuild() {
    write_file(path, content);
    ::chmod(path.c_str(), 0750);
  }

  fs::perms mode() const { return fs::status(path).permissions(); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

// Root may write into any folder: a test that needs one the user cannot write runs itself again as
// the unprivileged user nobody (whose folders it can then close). True when it did so; the caller
// returns, and the child's outcome is the test's.
inline bool rerun_as_nobody() {
  if (::geteuid() != 0) return false;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups -- '" +
                        fs::read_symlink("/proc/self/exe").string() +
                        "' '--gtest_filter=" + info->test_suite_name() + "." + info->name() + "'";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " ended with " << status;
  return true;
}

// Closes a folder to its owner for the life of the object.
struct ReadOnlyFolder {
  fs::path path;
  explicit ReadOnlyFolder(fs::path folder) : path(std::move(folder)) { ::chmod(path.c_str(), 0555); }
  ~ReadOnlyFolder() { ::chmod(path.c_str(), 0755); }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
};

}  // namespace updater_fixture
