// A NUL byte in any JSON text the host reads, from the file system or from a backend, makes that text
// no JSON: nothing before the NUL is taken for the whole. Each text goes the way the host reads it.
#include "api_client_test_support.h"
#include "desktop_auth_fixture.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using namespace std::string_literals;
using api_client_test::Gateway;
using api_client_test::TempDir;
using desktop_auth_test::Service;
using test_servers::Running;

const std::string NUL_TAIL = "\0x"s;

// A gateway whose backend answers GET /api/v1/guarded with `status` and `body` and echoes the rest;
// after a request of the guarded path, whether the stored token is still sent.
std::string token_after_answer(int status, const std::string& body) {
  Running server(api_client_test::echo_server([&](httplib::Server& routes) {
    routes.Get("/api/v1/guarded", [&](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content(body, "application/json");
    });
  }));
  Gateway gateway;
  gateway.set_origin(server.origin());
  const std::string token = api_client_test::unique_token("nul");
  if (!gateway.store_token(token)) return "could not store";
  auto answered = gateway.send(api_client_test::get("/guarded"));
  if (!answered) return "failed: " + answered.error();
  return api_client_test::authorization_seen(gateway) == "Bearer " + token ? "kept" : "forgotten";
}

// The outcome of a sign-in against a service that `answers` sets up.
std::string sign_in_outcome(const std::function<void(desktop_auth_test::Service&)>& answers) {
  desktop_auth_test::Service service;
  desktop_auth_test::Host host(service.origin());
  host.browser.then(desktop_auth_test::signs_in(service));
  answers(service);
  auto done = host.start();
  const auto result = desktop_auth_test::finish(done);
  return result ? "signed in" : result.error();
}

TEST(JsonNulByte, EveryTextTheHostReadsRefusesIt) {
  TempDir dir;
  const auto config_file = dir.path() / "config.json";
  struct Case {
    std::string what;
    std::function<std::string()> outcome;
    std::string expected;
  };
  const std::string invalid_token = R"({"error":{"code":"invalid_access_token"}})";
  const Case cases[] = {
      {"config.json with a tail after a NUL",
       [&] {
         std::ofstream(config_file, std::ios::binary)
             << R"({"backend_origin":"http://127.0.0.1:9"})" << '\0' << R"({"printing":5, garbage)";
         auto read = config::read_config(config_file);
         return read ? "read" : read.error();
       },
       "unexpected NUL byte at line 1 column 40"},
      {"a 401 invalid_access_token body with a tail after a NUL",
       [&] { return token_after_answer(401, invalid_token + NUL_TAIL); }, "kept"},
      {"the same 401 body without the NUL", [&] { return token_after_answer(401, invalid_token); },
       "forgotten"},
      {"a /config answer with a tail after a NUL",
       [] {
         return sign_in_outcome([](Service& service) {
           service.answer_config({.body = R"({"auth_origin": ")" + service.origin() + "/\"}" + NUL_TAIL});
         });
       },
       "The backend returned invalid authentication configuration."},
      {"an exchange answer with a tail after a NUL",
       [] {
         return sign_in_outcome([](Service& service) {
           service.answer_exchange({.body = R"({"access_token": "t"})" + NUL_TAIL});
         });
       },
       "The backend returned an invalid sign-in response."},
      {"an error answer whose description is followed by a NUL",
       [] {
         return sign_in_outcome([](Service& service) {
           service.answer_config(
               {.status = 503, .body = R"({"error": {"description": "Sign-in is resting."}})" + NUL_TAIL});
         });
       },
       "Could not load authentication configuration."},
      {"a sign-in whose answers hold no NUL", [] { return sign_in_outcome([](Service&) {}); }, "signed in"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.outcome(), c.expected) << c.what;
}

}  // namespace
