// The gateway as the web UI reaches it, through the `desktop_api_request` command: the trace lines of
// a process from its first request on, what never reaches the log, and requests that overlap.
#include "api_client_test_support.h"
#include "commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>

namespace {

using namespace api_client_test;
using test_servers::Running;
using testing::HasSubstr;

std::vector<std::string> trace_lines_of(std::uint64_t id) {
  const std::string prefix = "[trace id=" + std::to_string(id) + " ";
  std::vector<std::string> lines;
  for (const auto& line : log_lines()) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

// The commands as the shell calls them: a dispatcher over the application's state.
struct Host {
  Host() {
    app.config_dir = [this] { return std::expected<std::filesystem::path, std::string>(gateway.dir.path()); };
    app.log_dir = [] { return std::optional<std::filesystem::path>(log_dir()); };
    app.open_url = [](const std::string&) { return std::expected<void, std::string>(); };
    app.emit = [](const std::string&, const nlohmann::json&) {};
    state.api = gateway.client;
    dispatcher = commands::make_dispatcher(app, state);
  }

  std::future<ipc::Result> call(nlohmann::json request) {
    auto promise = std::make_shared<std::promise<ipc::Result>>();
    auto answer = promise->get_future();
    ipc::Call call{"desktop_api_request", {}};
    call.payload.json = {{"request", std::move(request)}};
    bool taken =
        dispatcher(std::move(call), [promise](ipc::Result result) { promise->set_value(std::move(result)); });
    EXPECT_TRUE(taken);
    return answer;
  }

  Gateway gateway;
  AppHandle app;
  AppState state;
  ipc::Dispatcher dispatcher;
};

// Runs first in this process: its first request takes trace id 0.
TEST(Trace, IdsStartAtZeroAndEachRequestLogsItsStagesInOrder) {
  Running server(echo_server([](httplib::Server& server) {
    server.Get("/api/v1/user", [](const httplib::Request&, httplib::Response& response) {
      response.status = 401;
      response.set_content(R"({"error":{"code":"invalid_access_token"}})", "application/json");
    });
  }));
  Host host;
  host.gateway.set_origin(server.origin());
  ASSERT_TRUE(host.gateway.store_token(unique_token("trace")).has_value());

  auto first = host.call({{"method", "GET"}, {"path", "/user"}}).get();
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ((*first)["status"], 401);
  EXPECT_EQ(trace_lines_of(0), (std::vector<std::string>{
                                   "[trace id=0 /user] enter",
                                   "[trace id=0 /user] config-resolved",
                                   "[trace id=0 /user] token-loaded",
                                   "[trace id=0 /user] send-await",
                                   "[trace id=0 /user] response-headers",
                                   "[trace id=0 /user] body-read",
                                   "[trace id=0 /user] token-cleared",
                               }));

  // A failing request stops at the stage where it failed and logs no failure; the path is logged as
  // received. An argument the reader refuses never reaches send, and takes no id.
  EXPECT_EQ(host.call({{"method", "GET"}}).get().error(),
            "invalid args `request` for command `desktop_api_request`: missing field `path`");
  EXPECT_EQ(host.call({{"method", "GET"}, {"path", "/a#b "}}).get().error(),
            "API request path must not contain surrounding whitespace.");
  EXPECT_EQ(trace_lines_of(1),
            (std::vector<std::string>{"[trace id=1 /a#b ] enter", "[trace id=1 /a#b ] config-resolved"}));
  EXPECT_EQ(host.call({{"method", "PUT"}, {"path", "/x"}}).get().error(),
            "Unsupported API request method: PUT.");
  EXPECT_EQ(trace_lines_of(2), (std::vector<std::string>{"[trace id=2 /x] enter"}));

  auto fine = host.call({{"method", "GET"}, {"path", "/echo"}}).get();
  ASSERT_TRUE(fine.has_value()) << fine.error();
  EXPECT_EQ(trace_lines_of(3).size(), 6u);  // no token-cleared
}

TEST(Trace, NoTokenAndNoBodyEverReachesTheLog) {
  Running server(echo_server());
  Host host;
  host.gateway.set_origin(server.origin());
  const std::string token = unique_token("secret-token");
  ASSERT_TRUE(host.gateway.store_token(token).has_value());

  // The echo server answers each request with its headers and body: the response body holds the token.
  auto answered =
      host.call({{"method", "POST"}, {"path", "/items?q=1"}, {"body", {{"note", "request-body-marker"}}}})
          .get();
  ASSERT_TRUE(answered.has_value()) << answered.error();
  EXPECT_THAT((*answered)["body"].get<std::string>(), HasSubstr("Bearer " + token));
  ASSERT_TRUE(host.call({{"method", "DELETE"}, {"path", "/sessions/current"}}).get().has_value());
  host.gateway.client->prewarm_access_token_cache();
  ASSERT_TRUE(host.gateway.store_token(token + "-again").has_value());

  std::ifstream file(log_dir() / logging::LOG_FILE_NAME);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("/items?q=1] body-read"));
  EXPECT_THAT(text.str(), HasSubstr("/sessions/current] token-cleared"));
  EXPECT_THAT(text.str(), testing::Not(HasSubstr(token)));
  EXPECT_THAT(text.str(), testing::Not(HasSubstr("request-body-marker")));
  EXPECT_THAT(text.str(), testing::Not(HasSubstr("Bearer")));
}

// A path is refused by the path check only after its first trace lines are written: they must not
// let the page write a line of its own into the log.
TEST(Trace, APathCannotForgeALogLine) {
  Running server(echo_server());
  Host host;
  host.gateway.set_origin(server.origin());
  const std::string forged = "[keychain forged-" + unique_token("k") + "] write done";

  auto refused = host.call({{"method", "GET"}, {"path", "/x\n" + forged + "\u2028\u0085"}}).get();
  ASSERT_FALSE(refused.has_value());
  std::ifstream file(log_dir() / logging::LOG_FILE_NAME);
  bool escaped = false;
  for (std::string line; std::getline(file, line);) {
    // Every line of the file is one the host wrote: a timestamp, then its own message.
    const auto message = line.substr(std::min(line.find(' ') + 1, line.size()));
    EXPECT_FALSE(message.starts_with("[keychain forged-")) << "a line of its own: " << line;
    if (line.find("/x\\n" + forged + "\\u{2028}\\u{85}] enter") != std::string::npos) escaped = true;
  }
  EXPECT_TRUE(escaped);
}

TEST(Commands, OverlappingApiRequestsRunAtTheSameTime) {
  std::mutex mutex;
  std::condition_variable arrived;
  bool second_arrived = false;
  Running server(echo_server([&](httplib::Server& server) {
    // The first request is answered only once the second has arrived: queued behind it, the second
    // would never arrive, and the first would give up after its bounded wait.
    server.Get("/api/v1/first", [&](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex);
      bool overlapped = arrived.wait_for(lock, std::chrono::seconds(20), [&] { return second_arrived; });
      response.set_content(overlapped ? "overlapped" : "queued", "text/plain");
    });
    server.Get("/api/v1/second", [&](const httplib::Request&, httplib::Response& response) {
      {
        std::lock_guard lock(mutex);
        second_arrived = true;
      }
      arrived.notify_all();
      response.set_content("second", "text/plain");
    });
  }));
  Host host;
  host.gateway.set_origin(server.origin());
  auto first = host.call({{"method", "GET"}, {"path", "/first"}});
  auto second = host.call({{"method", "GET"}, {"path", "/second"}});
  auto second_result = second.get();
  auto first_result = first.get();
  ASSERT_TRUE(first_result.has_value()) << first_result.error();
  ASSERT_TRUE(second_result.has_value()) << second_result.error();
  EXPECT_EQ((*first_result)["body"], "overlapped");
  EXPECT_EQ((*second_result)["body"], "second");
}

}  // namespace
