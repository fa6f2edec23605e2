// Sign-in end to end through the command dispatcher, as the web UI drives it: the service's side on
// loopback (cpp-httplib, then the local service with its real sign-in form), the token kept in the
// real Secret Service, and the next desktop_api_request carrying it.
#include "commands.h"
#include "desktop_auth_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

extern char** environ;

namespace {

using namespace desktop_auth_test;
using testing::HasSubstr;

// Calls a command through the dispatcher and waits for its answer.
ipc::Result call(const ipc::Dispatcher& dispatcher, std::string name,
                 nlohmann::json args = nlohmann::json::object()) {
  auto answered = std::make_shared<std::promise<ipc::Result>>();
  auto answer = answered->get_future();
  commands::invoke(
      dispatcher,
      {.name = std::move(name), .payload = {.json = std::move(args), .is_bytes = false, .bytes = {}}},
      [answered](ipc::Result result) { answered->set_value(std::move(result)); });
  if (answer.wait_for(BOUND) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    std::abort();
  }
  return answer.get();
}

nlohmann::json api_request(std::string method, std::string path) {
  return {{"request", {{"method", std::move(method)}, {"path", std::move(path)}}}};
}

TEST(SignInEndToEnd, TheTokenIsKeptAndCarriedByTheNextRequests) {
  Service service;
  Host host(service.origin());
  const auto dispatcher = commands::make_dispatcher(host.app, host.state);

  // The user cancels a first attempt from the sign-in screen, then signs in.
  std::promise<ipc::Result> first_answered;
  auto first = first_answered.get_future();
  commands::invoke(dispatcher, {.name = "start_desktop_auth", .payload = {}},
                   [&](ipc::Result result) { first_answered.set_value(std::move(result)); });
  ASSERT_TRUE(host.browser.wait_for_openings(1));
  EXPECT_EQ(call(dispatcher, "cancel_desktop_auth"), ipc::Result(nullptr));
  ASSERT_EQ(first.wait_for(BOUND), std::future_status::ready);
  EXPECT_EQ(first.get(), ipc::Result(std::unexpected(std::string("Sign-in was cancelled."))));

  host.browser.then({});
  host.browser.then(signs_in(service));
  EXPECT_EQ(call(dispatcher, "start_desktop_auth"), ipc::Result(nullptr));
  EXPECT_EQ(stored_token(service.origin()), "token-of-ada");

  const auto user = call(dispatcher, "desktop_api_request", api_request("GET", "/user"));
  ASSERT_TRUE(user.has_value()) << user.error();
  EXPECT_EQ((*user)["status"], 200);
  EXPECT_THAT(service.user_authorizations(), testing::ElementsAre("Bearer token-of-ada"));

  // After a restart the token comes from the Secret Service.
  AppState restarted;
  restarted.api = api_client::DesktopApiClient::create(host.config_file).value();
  restarted.api->prewarm_access_token_cache();
  const auto after_restart = commands::make_dispatcher(host.app, restarted);
  ASSERT_TRUE(call(after_restart, "desktop_api_request", api_request("GET", "/user")).has_value());
  EXPECT_THAT(service.user_authorizations(),
              testing::ElementsAre("Bearer token-of-ada", "Bearer token-of-ada"));
}

// The user picks another backend server while a sign-in runs: the sign-in keeps to the origin it
// started with, and its token is stored for that origin, not for the one configured by the time
// the exchange has answered.
TEST(SignInEndToEnd, TheTokenIsStoredForTheOriginTheExchangeWentTo) {
  enum class When { browser_open, exchange_under_way };
  for (const When when : {When::browser_open, When::exchange_under_way}) {
    SCOPED_TRACE(when == When::browser_open ? "while the browser is open"
                                            : "while the exchange is under way");
    Service first;
    Service chosen_later;
    Host host(first.origin());
    const auto dispatcher = commands::make_dispatcher(host.app, host.state);
    const auto choose_other = [&] {
      EXPECT_EQ(call(dispatcher, "set_backend_origin", {{"origin", chosen_later.origin()}}),
                ipc::Result(chosen_later.origin()));
    };
    if (when == When::browser_open) {
      host.browser.then([&](const url::Url& sign_in_url) {
        choose_other();
        signs_in(first)(sign_in_url);
      });
    } else {
      host.browser.then(signs_in(first));
      first.on_exchange(choose_other);  // the answer leaves once the other origin is saved
    }
    EXPECT_EQ(call(dispatcher, "start_desktop_auth"), ipc::Result(nullptr));

    EXPECT_EQ(first.exchanges(), 1);
    EXPECT_EQ(chosen_later.exchanges(), 0);
    EXPECT_EQ(stored_token(first.origin()), "token-of-ada");
    EXPECT_EQ(stored_token(chosen_later.origin()), std::nullopt);
    ASSERT_TRUE(call(dispatcher, "desktop_api_request", api_request("GET", "/user")).has_value());
    EXPECT_THAT(chosen_later.user_authorizations(), testing::ElementsAre(""));
  }
}

// ---- against the local service -------------------------------------------------------------------

// The local service on a free loopback port with the test seed, stopped with the test.
class LocalService {
 public:
  LocalService() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string script = TROVENA_SOURCE_DIR "/local-service/bin/local-service.mjs";
    const std::string data = data_.path().string();
    std::vector<std::string> args = {"node",   script, "--port", "0",    "--host",         "127.0.0.1",
                                     "--data", data,   "--seed", "test", "--test-control", "--quiet"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      ::close(out[0]);
      pid_ = -1;
      return;
    }
    read_origin(out[0]);
    ::close(out[0]);
  }
  ~LocalService() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  // "http://127.0.0.1:PORT", or empty when it did not start.
  const std::string& origin() const { return origin_; }
  std::uint16_t port() const {
    return static_cast<std::uint16_t>(std::stoi(origin_.substr(origin_.rfind(':') + 1)));
  }

 private:
  // Waits for "local-service: listening on http://127.0.0.1:PORT (…)" (it bundles its sources first).
  void read_origin(int fd) {
    std::string output;
    const auto give_up = std::chrono::steady_clock::now() + BOUND;
    const std::regex listening(R"(listening on (http://127\.0\.0\.1:[0-9]+))");
    while (std::chrono::steady_clock::now() < give_up) {
      pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
      if (::poll(&ready, 1, 1000) <= 0) continue;
      char buffer[512];
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count <= 0) break;
      output.append(buffer, static_cast<std::size_t>(count));
      std::smatch match;
      if (std::regex_search(output, match, listening)) {
        origin_ = match[1];
        return;
      }
    }
    ADD_FAILURE() << "the local service did not start; its output: " << output;
  }

  TempDir data_;
  pid_t pid_ = -1;
  std::string origin_;
};

std::string html_unescape(std::string text) {
  const std::pair<std::string, std::string> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (auto at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + character.size())) {
      text.replace(at, entity.size(), character);
    }
  }
  return text;
}

// The browser on the service's sign-in page: it submits the form with the e-mail typed in, follows
// the redirect back to the host's listener and keeps the page it got there.
Browser::Act submits_sign_in_form(const LocalService& service, std::string email, Visit* page) {
  return [&service, email = std::move(email), page](const url::Url& sign_in_url) {
    httplib::Client client("127.0.0.1", service.port());
    client.set_read_timeout(10s);
    const auto form =
        client.Get(std::string(sign_in_url.path()) + "?" + std::string(sign_in_url.query().value_or("")));
    ASSERT_TRUE(form) << "no sign-in page";
    ASSERT_EQ(form->status, 200) << form->body;
    httplib::Params fields;
    const std::regex hidden(R"re(<input type="hidden" name="([a-z_]+)" value="([^"]*)">)re");
    for (std::sregex_iterator it(form->body.begin(), form->body.end(), hidden), end; it != end; ++it) {
      fields.emplace((*it)[1], html_unescape((*it)[2]));
    }
    EXPECT_EQ(fields.size(), 5u) << form->body;
    fields.emplace("email", email);
    const auto submitted = client.Post("/start", fields);
    ASSERT_TRUE(submitted);
    ASSERT_EQ(submitted->status, 303) << submitted->body;
    const auto back = url::parse(submitted->get_header_value("Location"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->origin().substr(0, 17), "http://127.0.0.1:");
    *page = visit(back->port().value(),
                  std::string(back->path()) + "?" + std::string(back->query().value_or("")));
  };
}

TEST(SignInEndToEnd, SignsInAtTheLocalServiceAndListsTheUsersDatabases) {
  LocalService service;
  ASSERT_FALSE(service.origin().empty());
  Host host(service.origin());
  const auto dispatcher = commands::make_dispatcher(host.app, host.state);

  Visit page;
  host.browser.then(submits_sign_in_form(service, "ada@example.test", &page));
  EXPECT_EQ(call(dispatcher, "start_desktop_auth"), ipc::Result(nullptr));
  EXPECT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("<h1>You&#39;re signed in to Trovena</h1>"));
  EXPECT_TRUE(stored_token(service.origin()).has_value());

  const auto databases = call(dispatcher, "desktop_api_request", api_request("GET", "/databases"));
  ASSERT_TRUE(databases.has_value()) << databases.error();
  EXPECT_EQ((*databases)["status"], 200) << *databases;
  const auto body = nlohmann::json::parse((*databases)["body"].get<std::string>());
  ASSERT_TRUE(body["databases"].is_array()) << body;
  std::vector<std::string> names;
  for (const auto& database : body["databases"]) names.push_back(database["name"]);
  EXPECT_THAT(names, testing::Contains("Ada's home"));
}

}  // namespace
