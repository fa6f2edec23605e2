// The sign-in flow against the service's side on loopback, through the real gateway and the real
// Secret Service: the sign-in URL, cancellation and supersession, and every way the service's answers
// can end it.
#include "desktop_auth_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace desktop_auth_test;
using testing::ElementsAre;
using testing::Pair;

using Outcome = std::expected<void, std::string>;

// Equality on an Outcome compares both success and the exact text, so a test that expects
// failed("...") also fails when the sign-in ends with another message.
Outcome failed(std::string message) { return std::unexpected(std::move(message)); }

// Status 0 stands for a visit that got no HTTP answer. Even a 404 makes this false, because it
// shows that something still listens on the port.
bool connection_refused(std::uint16_t port) { return visit(port, "/").status == 0; }

TEST(SignInFlow, OpensTheSignInPageWithItsFiveKeysAndStoresTheExchangedToken) {
  Service service;
  Host host(service.origin());
  Visit page;
  // The page's behaviour is set before start(), since the browser may be opened at any moment
  // after it.
  host.browser.then(signs_in(service, &page));
  auto done = host.start();
  EXPECT_EQ(finish(done), Outcome());

  ASSERT_EQ(host.browser.opened().size(), 1u);
  const auto sign_in = read_sign_in(host.browser.opened()[0]);
  EXPECT_EQ(sign_in.url.origin(), service.origin());
  EXPECT_EQ(sign_in.url.path(), "/start");
  const auto pairs = query_pairs(sign_in.url);
  ASSERT_EQ(pairs.size(), 5u);
  // ElementsAre also fixes the order of the keys. The size assertion before it keeps the later
  // pairs[1] in range.
  EXPECT_THAT(pairs, ElementsAre(Pair("client_id", "desktop"), Pair("return_to", testing::_),
                                 Pair("state", testing::_), Pair("code_challenge", testing::_),
                                 Pair("code_challenge_method", "S256")));
  EXPECT_TRUE(std::regex_match(
      pairs[1].second, std::regex(R"(http://127\.0\.0\.1:[1-9][0-9]*/auth/callback/[A-Za-z0-9_-]{32})")))
      << pairs[1].second;
  EXPECT_TRUE(std::regex_match(sign_in.state, std::regex("[A-Za-z0-9_-]{22}"))) << sign_in.state;
  // An S256 challenge is a SHA-256 digest in base64url without padding: 32 bytes give 43
  // characters.
  EXPECT_TRUE(std::regex_match(sign_in.challenge, std::regex("[A-Za-z0-9_-]{43}"))) << sign_in.challenge;

  EXPECT_EQ(page.status, 200);
  // The page escapes its text for HTML, so the apostrophe has to be looked for as &#39;.
  EXPECT_THAT(page.body, testing::HasSubstr("<h1>You&#39;re signed in to Trovena</h1>"));
  EXPECT_EQ(service.exchanges(), 1);
  EXPECT_EQ(stored_token(service.origin()), "token-of-ada");
  EXPECT_TRUE(connection_refused(sign_in.return_to.port().value()));
}

TEST(SignInFlow, CancellingWhileTheBrowserIsOpenEndsTheWaitAndClosesTheListener) {
  Service service;
  Host host(service.origin());
  auto done = host.start();
  // Cancelling before the page is open could end the sign-in at an earlier check point. Then there
  // would be no opened()[0] to read below, and the wait for the callback would go untested.
  ASSERT_TRUE(host.browser.wait_for_openings(1));
  host.state.auth_generation->fetch_add(1);  // what cancel_desktop_auth does
  EXPECT_EQ(finish(done), failed("Sign-in was cancelled."));

  // The browser comes back too late: nothing listens there any more.
  const auto sign_in = read_sign_in(host.browser.opened()[0]);
  // The code is newly issued and the state is the right one, so only the closed listener can keep
  // this callback from leading to an exchange.
  EXPECT_EQ(come_back(sign_in.return_to, service.issue_code(sign_in.challenge), sign_in.state).status, 0);
  EXPECT_EQ(service.exchanges(), 0);
}

TEST(SignInFlow, ASecondStartSupersedesTheFirst) {
  Service service;
  Host host(service.origin());
  auto first = host.start();
  // The first sign-in must have its page open before the second starts, or opened[0] and opened[1]
  // below could not be told apart.
  ASSERT_TRUE(host.browser.wait_for_openings(1));
  host.browser.then({});  // the first page stays open
  host.browser.then(signs_in(service));
  auto second = host.start();
  // Nothing here touches auth_generation: the second start alone has to end the first sign-in,
  // with the same text as a cancellation.
  EXPECT_EQ(finish(first), failed("Sign-in was cancelled."));
  EXPECT_EQ(finish(second), Outcome());

  const auto opened = host.browser.opened();
  ASSERT_EQ(opened.size(), 2u);
  // Port, path, state and challenge must all be new, so that a callback meant for the first
  // sign-in cannot match the second.
  const auto one = read_sign_in(opened[0]);
  const auto two = read_sign_in(opened[1]);
  EXPECT_NE(one.return_to.port(), two.return_to.port());
  EXPECT_NE(one.return_to.path(), two.return_to.path());  // the nonce
  EXPECT_NE(one.state, two.state);
  EXPECT_NE(one.challenge, two.challenge);
  EXPECT_EQ(stored_token(service.origin()), "token-of-ada");
}

TEST(SignInFlow, OnlyTheCheckPointsSeeACancellation) {
  {
    // Cancelled while /config is under way: the check point after it stops the sign-in.
    Service service;
    Host host(service.origin());
    // The hook raises the counter while the service is handling the request, so the sign-in still
    // gets a good configuration and can stop only by comparing generations afterwards.
    service.on_config([&] { host.state.auth_generation->fetch_add(1); });
    auto done = host.start();
    EXPECT_EQ(finish(done), failed("Sign-in was cancelled."));
    EXPECT_TRUE(host.browser.opened().empty());
  }
  {
    // Cancelled while the exchange is under way: too late, the token is stored.
    Service service;
    Host host(service.origin());
    host.browser.then(signs_in(service));
    // A token used by no other test shows that the stored value came from this exchange.
    service.give_token("late-but-kept");
    service.on_exchange([&] { host.state.auth_generation->fetch_add(1); });
    auto done = host.start();
    EXPECT_EQ(finish(done), Outcome());
    EXPECT_EQ(stored_token(service.origin()), "late-but-kept");
  }
}

TEST(SignInFlow, TheConfigurationAnswerDecidesWhetherASignInStarts) {
  struct Case {
    Service::Answer answer;
    std::string error;
  };
  // The two texts split by shape: invalid_config when there is no string under auth_origin,
  // invalid_url when there is a string that cannot serve as the base of the sign-in URL.
  const std::string invalid_url = "The backend returned an invalid authentication URL.";
  const std::string invalid_config = "The backend returned invalid authentication configuration.";
  // An error description from the service is passed on as it is, even when empty; an error without
  // one gets the general text. {"auth_origin": 5} ends as invalid_config, but "" is a string and
  // ends as invalid_url. A bare "?" with nothing after it already counts as a query. The
  // auth.example.com addresses end as invalid_url although they are also on another site, so the
  // form of the URL is judged before its site.
  const Case cases[] = {
      {{.status = 503, .body = R"({"error": {"code": "unavailable", "description": "Sign-in is resting."}})"},
       "Sign-in is resting."},
      {{.status = 503, .body = R"({"error": {"code": "unavailable", "description": ""}})"}, ""},
      {{.status = 503, .body = "<html><body>Service Unavailable</body></html>", .content_type = "text/html"},
       "Could not load authentication configuration."},
      {{.status = 200, .body = "<html></html>", .content_type = "text/html"}, invalid_config},
      {{.status = 200, .body = R"({"auth_origin": 5})"}, invalid_config},
      {{.status = 200, .body = R"({"auth_origin": null})"}, invalid_config},
      {{.status = 200, .body = R"({"origin": "http://127.0.0.1:1/"})"}, invalid_config},
      {{.status = 200, .body = R"({"auth_origin": "https://auth.example.com/sign-in"})"}, invalid_url},
      {{.status = 200, .body = R"({"auth_origin": "https://auth.example.com/?from=desktop"})"}, invalid_url},
      {{.status = 200, .body = R"({"auth_origin": "https://auth.example.com?"})"}, invalid_url},
      {{.status = 200, .body = R"({"auth_origin": "https://auth.example.com/#top"})"}, invalid_url},
      {{.status = 200, .body = R"({"auth_origin": "ftp://auth.example.com/"})"}, invalid_url},
      {{.status = 200, .body = R"({"auth_origin": ""})"}, invalid_url},
  };
  Service service;
  for (const auto& c : cases) {
    // A new Host for each case starts with an empty list of opened pages, while the service is
    // shared and only its answer changes.
    Host host(service.origin());
    service.answer_config(c.answer);
    auto done = host.start();
    // failed("") is still a failure and differs from Outcome(), so the case with the empty
    // description is a real check.
    EXPECT_EQ(finish(done), failed(c.error)) << c.answer.body;
    EXPECT_TRUE(host.browser.opened().empty()) << "no listener, no page: " << c.answer.body;
  }
}

// A backend may send the browser only to sign-in pages of its own site: the code and the verifier
// go to its exchange, so another site's pages would give it that site's sign-in.
TEST(SignInFlow, OnlySignInPagesOfTheBackendsOwnSiteAreOpened) {
  Service service;
  Service elsewhere;
  const std::string port = std::to_string(service.port());
  const auto refused = [](std::string origin) {
    return failed("The backend's sign-in pages must be on its own site, not " + origin + ".");
  };
  struct Case {
    std::string auth_origin;
    Outcome outcome;
  };
  // Other loopback names count as the same site when scheme and port agree. The refused cases each
  // differ in one respect: the port of another service, https in place of http, and a host that is
  // not loopback.
  const Case cases[] = {
      {"http://localhost:" + port + "/", Outcome()},
      {"http://[::1]:" + port, Outcome()},
      {"http://127.0.0.2:" + port + "/", Outcome()},
      {elsewhere.origin() + "/", refused(elsewhere.origin())},
      {"https://127.0.0.1:" + port + "/", refused("https://127.0.0.1:" + port)},
      {"http://auth.example.com/", refused("http://auth.example.com")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.auth_origin);
    Host host(service.origin());
    // The double braces build an object with one key, and dump() takes care of the quoting.
    service.answer_config({.body = nlohmann::json{{"auth_origin", c.auth_origin}}.dump()});
    // The browser is ready to sign in for the refused cases too, so a page opened by mistake would
    // show in the count and in the outcome.
    host.browser.then(signs_in(service));
    auto done = host.start();
    EXPECT_EQ(finish(done), c.outcome);
    EXPECT_EQ(host.browser.opened().size(), c.outcome ? 1u : 0u);
  }
  EXPECT_EQ(elsewhere.exchanges(), 0);
}

TEST(SignInFlow, AGatewayFailureEndsTheSignInWithItsText) {
  std::uint16_t closed_port = 0;
  {
    Service gone;
    // The port is kept beyond the inner scope, whose end destroys the service and leaves an
    // address where nothing answers.
    closed_port = gone.port();
  }
  const std::string origin = "http://127.0.0.1:" + std::to_string(closed_port);
  Host host(origin);
  auto done = host.start();
  const auto result = finish(done);
  // Reading error() of a result that holds success is undefined, so the test has to stop here in
  // that case.
  ASSERT_FALSE(result.has_value());
  // Only the start and the end of the text are fixed, and what stands between them may vary. The
  // end names the request that failed, which is the one for the configuration.
  EXPECT_TRUE(result.error().starts_with("could not connect")) << result.error();
  EXPECT_TRUE(result.error().ends_with("(" + origin + "/api/v1/config)")) << result.error();
}

TEST(SignInFlow, TheExchangeAnswerMustCarryAToken) {
  struct Case {
    Service::Answer answer;
    Outcome outcome;
    std::optional<std::string> stored;
  };
  const auto no_token = failed("The backend did not return a desktop access token.");
  const auto invalid = failed("The backend returned an invalid sign-in response.");
  // A token that is missing, null or only white space counts as no token, while a number, or a
  // body that is not a JSON object, makes the whole response invalid. White space serves only to
  // judge blankness: "  spaced token\t" is stored untrimmed. Error statuses follow the
  // configuration's rule, the service's description first and a general text otherwise.
  const Case cases[] = {
      {{.status = 200, .body = R"({"access_token": "  spaced token\t", "token_type": "bearer"})"},
       Outcome(),
       "  spaced token\t"},
      {{.status = 200, .body = R"({"access_token": " \t\n "})"}, no_token, std::nullopt},
      {{.status = 200, .body = R"({"access_token": ""})"}, no_token, std::nullopt},
      {{.status = 200, .body = R"({"access_token": null})"}, no_token, std::nullopt},
      {{.status = 200, .body = R"({"user": {"id": 1}})"}, no_token, std::nullopt},
      {{.status = 200, .body = R"({"access_token": 12345})"}, invalid, std::nullopt},
      {{.status = 200, .body = "[]"}, invalid, std::nullopt},
      {{.status = 200, .body = "", .content_type = "text/plain"}, invalid, std::nullopt},
      {{.status = 400,
        .body = R"({"error": {"code": "invalid_grant", "description": "The code has expired."}})"},
       failed("The code has expired."),
       std::nullopt},
      {{.status = 500, .body = "Internal Server Error", .content_type = "text/plain"},
       failed("Could not finish signing you in."),
       std::nullopt},
  };
  for (const auto& c : cases) {
    Service service;  // a fresh origin each time, so that nothing stored earlier shows
    Host host(service.origin());
    host.browser.then(signs_in(service));
    service.answer_exchange(c.answer);
    auto done = host.start();
    EXPECT_EQ(finish(done), c.outcome) << c.answer.body;
    // The store is checked after failures as well: nullopt means that the failed exchange left
    // nothing behind.
    EXPECT_EQ(stored_token(service.origin()), c.stored) << c.answer.body;
  }
}

TEST(SignInFlow, TheExchangeSendsTheCallbacksCodeAndTheVerifierOfTheChallenge) {
  Service service;
  Host host(service.origin());
  // The browser comes back twice: first with another sign-in's state (refused, the waiting goes on),
  // then with the right one and the code given twice; the last code is the one exchanged.
  Visit mismatch;
  host.browser.then([&](const url::Url& sign_in_url) {
    const auto sign_in = read_sign_in(sign_in_url);
    mismatch = come_back(sign_in.return_to, "stale", "an-older-state");
    const std::string code = service.issue_code(sign_in.challenge);
    // The query is written by hand because it needs code twice: code=first&state=...&code=code-1.
    // "first" was never issued, so exchanging it would show in the body checked below.
    visit(sign_in.return_to.port().value(),
          std::string(sign_in.return_to.path()) + "?code=first&state=" + sign_in.state + "&code=" + code);
  });
  auto done = host.start();
  EXPECT_EQ(finish(done), Outcome());
  // mismatch is filled before the second visit, and only that visit lets the sign-in finish, so it
  // is set by now.
  EXPECT_EQ(mismatch.status, 400);
  EXPECT_THAT(mismatch.body, testing::HasSubstr("<h1>Sign-in failed</h1>"));

  const auto bodies = service.exchange_bodies();
  // One body shows that the refused callback caused no exchange of its own.
  ASSERT_EQ(bodies.size(), 1u);
  const auto body = nlohmann::json::parse(bodies[0]);
  EXPECT_EQ(body["properties"]["code"], "code-1");
  // The verifier appears only in the exchange and its hash only in the sign-in URL. Hashing the
  // one must give the other, or a service that checks PKCE would refuse the code.
  EXPECT_EQ(s256(body["properties"]["code_verifier"].get<std::string>()),
            read_sign_in(host.browser.opened()[0]).challenge);
  // PKCE allows verifiers of 43 to 128 characters, so this is the shortest one permitted.
  EXPECT_EQ(body["properties"]["code_verifier"].get<std::string>().size(), 43u);
}

TEST(SignInFlow, AnOpenerFailureEndsTheSignInAndClosesTheListener) {
  Service service;
  Host host(service.origin());
  std::string opened;
  // This opener takes the place of the scripted browser, so the test has to keep the address
  // itself.
  host.app.open_url = [&](const std::string& url) -> std::expected<void, std::string> {
    // The sign-in URL is read inside the opener because the page that leads to it is removed once
    // the sign-in ends.
    opened = page_behind(url::parse(url).value());
    return std::unexpected(std::string("no browser is installed"));
  };
  auto done = host.start();
  EXPECT_EQ(finish(done), failed("Could not open the sign-in page: no browser is installed"));
  const auto sign_in = read_sign_in(url::parse(opened).value());
  // The port in return_to was settled before the opener ran, so this way out has a listener to
  // close as well.
  EXPECT_TRUE(connection_refused(sign_in.return_to.port().value()));
}

}  // namespace
