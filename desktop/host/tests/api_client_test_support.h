#pragma once
// Shared by the gateway's tests: a temporary configuration folder, the process's log file, a way to
// run the client's coroutines from a test, and the loopback servers of the support tests.
#include "../../support/tests/temp_dir.h"
#include "../../support/tests/test_servers.h"
#include "api_client.h"
#include "config.h"
#include "logging.h"

#include <support/runtime.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace api_client_test {

using api_client::DesktopApiClient;
using api_client::DesktopApiRequest;
using api_client::DesktopApiResponse;

template <class T>
T run(asio::awaitable<T> task) {
  std::promise<T> promise;
  asio::co_spawn(runtime::shared().io(), std::move(task), [&promise](std::exception_ptr error, T value) {
    if (error) {
      promise.set_exception(error);
    } else {
      promise.set_value(std::move(value));
    }
  });
  return promise.get_future().get();
}

using test_support::TempDir;

// The log of this test process: opened once, read back by the tests.
inline const std::filesystem::path& log_dir() {
  static TempDir* dir = [] {
    auto* made = new TempDir();  // kept until the process ends, like the log itself
    logging::init(made->path());
    return made;
  }();
  return dir->path();
}

inline std::vector<std::string> log_lines() {
  std::ifstream file(log_dir() / logging::LOG_FILE_NAME);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    // "{seconds}.{millis} {message}": the message alone.
    auto space = line.find(' ');
    lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return lines;
}

inline std::size_t count_lines(const std::string& message) {
  std::size_t count = 0;
  for (const auto& line : log_lines()) count += line == message;
  return count;
}

// A client whose config.json sits in a folder of its own.
struct Gateway {
  explicit Gateway(api_client::DesktopApiClientOptions options = {}) {
    log_dir();
    config_file = dir.path() / "config.json";
    client = DesktopApiClient::create(config_file, std::move(options)).value();
  }

  void set_origin(const std::string& origin) {
    config::DesktopConfig config;
    config.backend_origin = origin;
    ASSERT_TRUE(config::write_config(config_file, config).has_value());
  }

  void write_config_text(const std::string& text) { std::ofstream(config_file) << text; }

  std::expected<DesktopApiResponse, std::string> send(DesktopApiRequest request) {
    return run(client->send(std::move(request)));
  }

  std::expected<void, std::string> store_token(std::string token) {
    return run(client->store_access_token_for_current_backend(std::move(token)));
  }

  TempDir dir;
  std::filesystem::path config_file;
  std::shared_ptr<DesktopApiClient> client;
};

// Echoes the request as text: "{method} {target}", its headers, a blank line and its body.
inline void echo(const httplib::Request& request, httplib::Response& response) {
  std::string text = request.method + " " + request.target + "\n";
  for (const auto& [name, value] : request.headers) {
    if (name.starts_with("REMOTE_") || name.starts_with("LOCAL_")) continue;
    text += name + ": " + value + "\n";
  }
  text += "\n" + request.body;
  response.set_content(text, "text/plain; charset=utf-8");
}

inline std::unique_ptr<httplib::Server> echo_server(
    const std::function<void(httplib::Server&)>& routes = {},
    std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>()) {
  if (routes) routes(*server);
  server->Get(".*", echo);
  server->Post(".*", echo);
  server->Patch(".*", echo);
  server->Delete(".*", echo);
  return server;
}

inline DesktopApiRequest get(std::string path) {
  return {"GET", std::move(path), std::nullopt, std::nullopt};
}

// The Authorization header the echo server saw, "" for none, or why the request failed.
inline std::string authorization_seen(Gateway& gateway) {
  auto response = gateway.send(get("/echo"));
  if (!response) return "failed: " + response.error();
  auto at = response->body.find("Authorization: ");
  if (at == std::string::npos) return "";
  auto end = response->body.find('\n', at);
  return response->body.substr(at + 15, end - at - 15);
}

// Unique per process and call, so that tests sharing the Secret Service never meet.
inline std::string unique_token(std::string_view name) {
  static std::atomic<int> counter{0};
  return std::string(name) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace api_client_test
