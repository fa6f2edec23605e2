#pragma once
// Shared by the sign-in's flow and end-to-end tests: a configuration folder, a test browser that the
// URL opener hands the sign-in page to, the service's side on loopback (cpp-httplib) with PKCE S256
// verification, and a way to run the host's coroutines from a test.
#include "../../support/tests/httplib_listen.h"
#include "../../support/tests/temp_dir.h"
#include "api_client.h"
#include "app_handle.h"
#include "app_state.h"
#include "desktop_auth.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <support/base64.h>
#include <support/credential_store.h>
#include <support/runtime.h>
#include <support/url.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace desktop_auth_test {

using namespace std::chrono_literals;

// No test waits longer than this for anything; a wait that runs out is a failure, not a hang.
inline constexpr auto BOUND = 30s;

// Runs a coroutine of the host on the shared runtime and gives its result.
template <class T>
std::future<T> spawn(asio::awaitable<T> task) {
  return asio::co_spawn(runtime::shared().io(), std::move(task), asio::use_future);
}

template <class T>
T finish(std::future<T>& future) {
  if (future.wait_for(BOUND) != std::future_status::ready) {
    ADD_FAILURE() << "the task did not finish";
    std::abort();  // its frame refers to the test's locals
  }
  return future.get();
}

using test_support::TempDir;

inline void write_config(const std::filesystem::path& file, const std::string& backend_origin) {
  std::ofstream(file) << R"({"backend_origin": ")" << backend_origin << R"("})";
}

// base64url of SHA-256, computed here apart from the code under test.
inline std::string s256(std::string_view verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
  return base64::encode(std::span<const std::uint8_t>(digest, length), base64::Alphabet::url_safe,
                        base64::Padding::without);
}

// The query pairs of a URL, in order.
inline std::vector<std::pair<std::string, std::string>> query_pairs(const url::Url& url) {
  return url::form_urlencoded_parse(url.query().value_or(""));
}

inline std::string query_value(const url::Url& url, std::string_view key) {
  for (const auto& [name, value] : query_pairs(url)) {
    if (name == key) return value;
  }
  return {};
}

// What a GET of a page gave the browser.
struct Visit {
  int status = 0;  // 0: no answer (the connection failed)
  std::string body;
};

// A GET of `target` (path and query) on http://127.0.0.1:port, as a browser makes it.
inline Visit visit(std::uint16_t port, const std::string& target) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5s);
  client.set_read_timeout(10s);
  auto result = client.Get(target);
  if (!result) return {};
  return {.status = result->status, .body = result->body};
}

// The callback's return address with a code and a state, as a service sends the browser back.
inline Visit come_back(const url::Url& return_to, std::string_view code, std::string_view state) {
  const std::pair<std::string, std::string> pairs[] = {{"code", std::string(code)},
                                                       {"state", std::string(state)}};
  return visit(return_to.port().value_or(80),
               std::string(return_to.path()) + "?" + url::form_urlencoded_serialize(pairs));
}

// What a browser that is handed the sign-in's forwarding page (a file only this user can read) goes
// on to: the page's link, unescaped. The URL itself for any other URL.
inline std::string page_behind(const url::Url& opened) {
  if (opened.scheme() != "file") return opened.href();
  std::ifstream file(url::percent_decode(opened.path()));
  const std::string page{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::smatch link;
  if (!std::regex_search(page, link, std::regex(R"re(<a href="([^"]*)")re"))) return {};
  std::string target = link[1];
  for (const auto& [escaped, plain] :
       {std::pair{"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (auto at = target.find(escaped); at != std::string::npos; at = target.find(escaped, at + 1))
      target.replace(at, std::string_view(escaped).size(), plain);
  }
  return target;
}

// The system browser as the tests play it: the URL opener hands it each sign-in page, and it acts on
// the page from a thread of its own, as a browser would, while the host waits.
class Browser {
 public:
  using Act = std::function<void(const url::Url& sign_in_url)>;

  ~Browser() { join(); }

  // What the browser does with the page of the next opening; after the last one given, nothing.
  void then(Act act) {
    std::lock_guard lock(mutex_);
    acts_.push_back(std::move(act));
  }

  // The URL opener of an AppHandle.
  std::function<std::expected<void, std::string>(const std::string&)> opener() {
    return [this](const std::string& text) -> std::expected<void, std::string> {
      auto given = url::parse(text);
      EXPECT_TRUE(given.has_value()) << text;
      if (!given) return std::unexpected(std::string("not a URL"));
      {
        std::lock_guard lock(mutex_);
        given_.push_back(*given);
      }
      auto url = url::parse(page_behind(*given));
      EXPECT_TRUE(url.has_value()) << text;
      if (!url) return std::unexpected(std::string("not a URL"));
      std::lock_guard lock(mutex_);
      opened_.push_back(*url);
      Act act = acts_.size() >= opened_.size() ? acts_[opened_.size() - 1] : Act();
      if (act) threads_.emplace_back([act = std::move(act), url = *url] { act(url); });
      opened_changed_.notify_all();
      return {};
    };
  }

  // Waits until `count` pages have been opened.
  bool wait_for_openings(std::size_t count) {
    std::unique_lock lock(mutex_);
    return opened_changed_.wait_for(lock, BOUND, [&] { return opened_.size() >= count; });
  }

  // The pages the browser went on to (the sign-in pages).
  std::vector<url::Url> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  // The addresses the opener was handed.
  std::vector<url::Url> given() {
    std::lock_guard lock(mutex_);
    return given_;
  }

  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_changed_;
  std::vector<Act> acts_;
  std::vector<url::Url> given_;
  std::vector<url::Url> opened_;
  std::vector<std::thread> threads_;
};

// The parts of a sign-in URL that the tests look at.
struct SignIn {
  url::Url url;
  url::Url return_to;
  std::string state;
  std::string challenge;
};

inline SignIn read_sign_in(const url::Url& sign_in_url) {
  auto return_to = url::parse(query_value(sign_in_url, "return_to"));
  EXPECT_TRUE(return_to.has_value());
  return {.url = sign_in_url,
          .return_to = return_to.value_or(sign_in_url),
          .state = query_value(sign_in_url, "state"),
          .challenge = query_value(sign_in_url, "code_challenge")};
}

// The service's side on loopback: /api/v1/config, /api/v1/auth/exchange (codes issued by the test
// browser, verified with PKCE S256, each good for one exchange) and /api/v1/user, which records the
// Authorization header it gets. Any answer can be replaced.
class Service {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
  };
  using Hook = std::function<void()>;

  Service() {
    server_.Get("/api/v1/config", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      Hook hook = config_hook_;
      Answer answer =
          config_answer_.value_or(Answer{.body = R"({"auth_origin": ")" + origin() + R"(/", "x": 1})"});
      lock.unlock();
      if (hook) hook();
      respond(response, answer);
    });
    server_.Post("/api/v1/auth/exchange",
                 [this](const httplib::Request& request, httplib::Response& response) {
                   std::unique_lock lock(mutex_);
                   ++exchanges_;
                   exchange_bodies_.push_back(request.body);
                   Hook hook = exchange_hook_;
                   std::optional<Answer> forced = exchange_answer_;
                   lock.unlock();
                   if (hook) hook();
                   respond(response, forced ? *forced : exchange(request.body));
                 });
    server_.Get("/api/v1/user", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      user_authorizations_.push_back(request.get_header_value("Authorization"));
      respond(response, {.body = R"({"user": {"id": 1, "name": "Ada"}})"});
    });
    // Bound and listening from here on: connections queue until the thread serves them.
    port_ = static_cast<std::uint16_t>(server_.bind_to_any_port("127.0.0.1"));
    thread_ = test_servers::listen_in_background(server_);
  }
  ~Service() {
    server_.stop();
    thread_.join();
  }

  std::uint16_t port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // As the service's sign-in page does: a new code for the challenge the sign-in URL carries.
  std::string issue_code(const std::string& challenge) {
    std::lock_guard lock(mutex_);
    std::string code = "code-" + std::to_string(++codes_issued_);
    challenges_[code] = challenge;
    return code;
  }

  void answer_config(Answer answer) { set(config_answer_, std::move(answer)); }
  void answer_exchange(Answer answer) { set(exchange_answer_, std::move(answer)); }
  void on_config(Hook hook) { set(config_hook_, std::move(hook)); }
  void on_exchange(Hook hook) { set(exchange_hook_, std::move(hook)); }
  // The token the next good exchange gives.
  void give_token(std::string token) { set(token_, std::move(token)); }

  int exchanges() {
    std::lock_guard lock(mutex_);
    return exchanges_;
  }
  std::vector<std::string> exchange_bodies() {
    std::lock_guard lock(mutex_);
    return exchange_bodies_;
  }
  std::vector<std::string> user_authorizations() {
    std::lock_guard lock(mutex_);
    return user_authorizations_;
  }

 private:
  template <class T, class V>
  void set(T& field, V value) {
    std::lock_guard lock(mutex_);
    field = std::move(value);
  }

  static void respond(httplib::Response& response, const Answer& answer) {
    response.status = answer.status;
    response.set_content(answer.body, answer.content_type);
  }

  static Answer invalid_grant(std::string_view why) {
    return {.status = 400,
            .body = R"({"error": {"code": "invalid_grant", "description": ")" + std::string(why) + R"("}})"};
  }

  Answer exchange(const std::string& body) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object() || json.size() != 1 || !json.contains("properties"))
      return invalid_grant("bad body");
    const auto& properties = json["properties"];
    if (!properties.is_object() || properties.size() != 2 || !properties.contains("code") ||
        !properties.contains("code_verifier")) {
      return invalid_grant("bad properties");
    }
    std::lock_guard lock(mutex_);
    const auto code = challenges_.find(properties["code"].get<std::string>());
    if (code == challenges_.end()) return invalid_grant("unknown code");
    const bool verified = s256(properties["code_verifier"].get<std::string>()) == code->second;
    challenges_.erase(code);  // one exchange per code
    if (!verified) return invalid_grant("code_verifier does not match");
    return {.body = nlohmann::json{{"access_token", token_}, {"token_type", "bearer"}}.dump()};
  }

  httplib::Server server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::optional<Answer> config_answer_;
  std::optional<Answer> exchange_answer_;
  Hook config_hook_;
  Hook exchange_hook_;
  std::string token_ = "token-of-ada";
  std::map<std::string, std::string> challenges_;
  int codes_issued_ = 0;
  int exchanges_ = 0;
  std::vector<std::string> exchange_bodies_;
  std::vector<std::string> user_authorizations_;
};

// The browser of a sign-in that goes as it should: the service issues a code for the challenge and
// sends the browser back with it and the state.
inline Browser::Act signs_in(Service& service, Visit* page = nullptr) {
  return [&service, page](const url::Url& sign_in_url) {
    const auto sign_in = read_sign_in(sign_in_url);
    const auto visit = come_back(sign_in.return_to, service.issue_code(sign_in.challenge), sign_in.state);
    if (page) *page = visit;
  };
}

// A client that connects to a port and sends a request one byte at a time, a byte every `pause`,
// until it is stopped or the other side stops reading.
class DripClient {
 public:
  DripClient(std::uint16_t port, std::chrono::milliseconds pause) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    thread_ = std::thread([this, pause] {
      const std::string head = "GET /auth/callback/slow HTTP/1.1\r\nX-Slow: ";
      for (std::size_t at = 0;; ++at) {
        const char byte = at < head.size() ? head[at] : 'a';
        if (::send(socket_, &byte, 1, MSG_NOSIGNAL) != 1) return;
        std::unique_lock lock(mutex_);
        ++sent_;
        changed_.notify_all();
        if (changed_.wait_for(lock, pause, [this] { return stopped_; })) return;
      }
    });
  }
  ~DripClient() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      changed_.notify_all();
    }
    thread_.join();
    ::close(socket_);
  }
  DripClient(const DripClient&) = delete;
  DripClient& operator=(const DripClient&) = delete;

  // Waits until `count` bytes have gone out.
  bool wait_for_bytes(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, BOUND, [&] { return sent_ >= count; });
  }

 private:
  int socket_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t sent_ = 0;
  bool stopped_ = false;
  std::thread thread_;
};

// The token kept in the Secret Service for an origin, if any.
inline std::optional<std::string> stored_token(std::string_view origin) {
  auto store = credential_store::secret_service_store();
  auto entry = store->open(api_client::ACCESS_TOKEN_SERVICE, api_client::credential_key_for(origin));
  if (!entry) return std::nullopt;
  auto token = store->read(*entry);
  if (!token) return std::nullopt;
  return *token;
}

// The host's side: the configuration pointing at the service, the real gateway over the real
// Secret Service, and the handle with the test browser as URL opener.
struct Host {
  TempDir dir;
  std::filesystem::path config_file = dir.path() / "config.json";
  Browser browser;
  AppHandle app;
  AppState state;

  explicit Host(const std::string& backend_origin) {
    write_config(config_file, backend_origin);
    app.config_dir = [this]() -> std::expected<std::filesystem::path, std::string> { return dir.path(); };
    app.log_dir = []() -> std::optional<std::filesystem::path> { return std::nullopt; };
    app.open_url = browser.opener();
    app.emit = [](const std::string&, const nlohmann::json&) {};
    auto api = api_client::DesktopApiClient::create(config_file);
    EXPECT_TRUE(api.has_value());
    state.api = std::move(*api);
    state.api->prewarm_access_token_cache();
  }
  ~Host() {
    state.auth_generation->fetch_add(1);  // ends a sign-in a failed test left waiting
    browser.join();
  }

  std::future<std::expected<void, std::string>> start() {
    return spawn(desktop_auth::start_desktop_auth(app, state));
  }
};

}  // namespace desktop_auth_test
