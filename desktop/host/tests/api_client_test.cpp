// The request proxy: its pure rules as tables, and `send` against real servers on loopback with the
// real Secret Service holding the tokens.
#include "api_client_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace api_client_test;
using namespace std::string_literals;
using test_servers::Running;
using test_servers::ScriptedServer;
using testing::HasSubstr;

// ---- the pure rules -----------------------------------------------------------------------------------

TEST(ParseMethod, TrimsUpperCasesAndAcceptsFourMethods) {
  // `expected` holds either the normalised method or the full error text, so accepted and refused
  // inputs share one table.
  struct Case {
    std::string text;
    std::expected<std::string, std::string> expected;
  };
  // The refusals quote the text after trimming and upper-casing: "Put" is reported as PUT, and
  // three spaces leave nothing between the colon and the full stop. White space inside the word is
  // kept, so "GE T" does not turn into GET.
  const Case cases[] = {
      {"GET", "GET"},
      {" patch ", "PATCH"},
      {"\u00A0dElEtE\u2003\n", "DELETE"},  // Unicode white space around
      {"post", "POST"},
      {"Put", std::unexpected("Unsupported API request method: PUT.")},
      {"", std::unexpected("Unsupported API request method: .")},
      {"   ", std::unexpected("Unsupported API request method: .")},
      {"GE T", std::unexpected("Unsupported API request method: GE T.")},
      {"options", std::unexpected("Unsupported API request method: OPTIONS.")},
  };
  // The quotes around the input make leading and trailing white space visible in a failure
  // message.
  for (const auto& c : cases) EXPECT_EQ(api_client::parse_method(c.text), c.expected) << '"' << c.text << '"';
}

// The checks run in the order of the five messages below and the first that fails gives the error.
// Several rows break two rules at once to pin that order: "/a#/../b" has both a fragment and a dot
// segment and must be reported as a fragment.
TEST(ApiUrl, ChecksThePathInOrderThenResolvesBelowApiV1) {
  const std::string whitespace = "API request path must not contain surrounding whitespace.";
  const std::string relative = "API request path must be a relative API path.";
  const std::string control = "API request path must not contain control characters.";
  const std::string fragment = "API request path must not contain fragments.";
  const std::string dots = "API request path must not contain dot segments.";
  struct Case {
    std::string path;
    std::expected<std::string, std::string> expected;
  };
  // A path is refused as not relative when it lacks the leading slash, starts with two slashes, or
  // carries "://" even in its query. Dot segments count in the path alone, so "/a?next=../.."
  // passes, and a segment of three dots, plain or as %2e%2e%2e, is an ordinary name.
  const Case cases[] = {
      {"/user", "https://api.example.com/api/v1/user"},
      {"/items?q=a b&page=2", "https://api.example.com/api/v1/items?q=a%20b&page=2"},
      {"/caf\xC3\xA9/\"x\"", "https://api.example.com/api/v1/caf%C3%A9/%22x%22"},
      {"/", "https://api.example.com/api/v1/"},
      {"/user ", std::unexpected(whitespace)},
      {"\t/user", std::unexpected(whitespace)},
      {"/user\u3000", std::unexpected(whitespace)},
      {"user", std::unexpected(relative)},
      {"", std::unexpected(relative)},
      {"//evil.example/user", std::unexpected(relative)},
      {"/redirect?to=https://evil.example", std::unexpected(relative)},
      {"//a#\tb", std::unexpected(relative)},  // check 2 comes before 3 and 4
      {"/a\tb", std::unexpected(control)},
      {"/a\x7F", std::unexpected(control)},
      {"/a\xC2\x85z", std::unexpected(control)},  // U+0085
      {"/a?\x01", std::unexpected(control)},
      {"/a\t#b", std::unexpected(control)},  // check 3 comes before 4
      {"/a#b", std::unexpected(fragment)},
      {"/a?q=#", std::unexpected(fragment)},
      {"/a#/../b", std::unexpected(fragment)},  // check 4 comes before 5
      {"/a/./b", std::unexpected(dots)},
      {"/a/../b", std::unexpected(dots)},
      {"/..", std::unexpected(dots)},
      {"/a/%2E%2e/b", std::unexpected(dots)},
      {"/a/%2e", std::unexpected(dots)},
      {"/a/.%2E/b", std::unexpected(dots)},
      {"/a/%2e./b", std::unexpected(dots)},
      {"/a\\..\\..\\admin", std::unexpected(dots)},  // the URL parser reads '\' as '/'
      {"/a/.../b", "https://api.example.com/api/v1/a/.../b"},
      {"/a/..b/.c", "https://api.example.com/api/v1/a/..b/.c"},
      {"/a/%2e%2e%2e", "https://api.example.com/api/v1/a/%2e%2e%2e"},
      {"/a?next=../..", "https://api.example.com/api/v1/a?next=../.."},
  };
  for (const auto& c : cases) {
    auto url = api_client::api_url("https://api.example.com", c.path);
    // The URL is reduced to its text so that success and failure have the same type as the table's
    // `expected` and one comparison covers both.
    std::expected<std::string, std::string> got =
        url ? std::expected<std::string, std::string>(url->href()) : std::unexpected(url.error());
    EXPECT_EQ(got, c.expected) << '"' << c.path << '"';
  }
  // The origin keeps its port; a parse failure of the origin is the URL parser's own text.
  EXPECT_EQ(api_client::api_url("http://localhost:3800", "/user").value().href(),
            "http://localhost:3800/api/v1/user");
  // Just the presence of a message is asserted, so that a change of the parser's wording does not
  // break the test.
  auto broken = api_client::api_url("not a url", "/user");
  ASSERT_FALSE(broken.has_value());
  EXPECT_FALSE(broken.error().empty());
}

TEST(FormatRequestError, KindWordCausesAndUrl) {
  using Kind = http_client::Error::Kind;
  // The fields of the error are, in order, the kind, whether it was a timeout, and the chain of
  // causes from the outermost inwards.
  struct Case {
    http_client::Error error;
    std::string expected;
  };
  // The timeout flag wins over the kind: a connect error with the flag set reads "timed out", not
  // "could not connect". The causes follow, joined by ": ", and the URL closes the text in
  // parentheses. With no causes left, the colon goes too.
  const Case cases[] = {
      {{Kind::connect, false, {"A", "B"}}, "could not connect: A: B (http://h/api/v1/user)"},
      {{Kind::connect, true, {"Connection timed out after 10001 milliseconds"}},
       "timed out: Connection timed out after 10001 milliseconds (http://h/api/v1/user)"},
      {{Kind::request, true, {}}, "timed out (http://h/api/v1/user)"},
      {{Kind::request, false, {"Empty reply from server"}},
       "request failed: Empty reply from server (http://h/api/v1/user)"},
      {{Kind::redirect, false, {"too many redirects"}},
       "redirect failure: too many redirects (http://h/api/v1/user)"},
      {{Kind::body, false, {"B"}}, "request body error: B (http://h/api/v1/user)"},
      {{Kind::decode, false, {"D"}}, "could not decode response: D (http://h/api/v1/user)"},
      {{Kind::other, false, {}}, "network error (http://h/api/v1/user)"},
      // Empty causes and repeats of the cause just kept are skipped; an earlier repeat is kept again.
      {{Kind::connect, false, {"A", "", "A", "B", "A"}}, "could not connect: A: B: A (http://h/api/v1/user)"},
      {{Kind::connect, false, {"", ""}}, "could not connect (http://h/api/v1/user)"},
  };
  // The URL is the same throughout, so the rows differ just in what the error contributes.
  for (const auto& c : cases)
    EXPECT_EQ(api_client::format_request_error(c.error, "http://h/api/v1/user"), c.expected);
}

// The choice is made before the check: the first Content-Type is taken whatever its value, and if
// that value is not visible ASCII the result is empty. The fourth row shows that a valid second
// header does not step in.
TEST(ResponseHeaders, OnlyTheFirstContentTypeWhenItIsVisibleAscii) {
  using Headers = std::vector<http_client::Header>;
  using Map = std::map<std::string, std::string>;
  struct Case {
    Headers headers;
    Map expected;
  };
  // Names match in any letter case and come out in lower case. A tab inside the value is allowed,
  // while \x01 is not. Other headers, such as Set-Cookie and Location, are dropped.
  const Case cases[] = {
      {{{"Content-Type", "application/json"}, {"X-Other", "1"}}, {{"content-type", "application/json"}}},
      {{{"content-TYPE", "text/plain;\tcharset=utf-8"}}, {{"content-type", "text/plain;\tcharset=utf-8"}}},
      {{{"Content-Type", "text/a"}, {"Content-Type", "text/b"}}, {{"content-type", "text/a"}}},
      {{{"Content-Type", "text/plain; x=\xC3\xA9"}, {"Content-Type", "text/b"}}, {}},
      {{{"Content-Type", "text/plain\x01"}}, {}},
      {{{"Set-Cookie", "a=b"}, {"Location", "/x"}}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(api_client::response_headers(c.headers), c.expected);
}

TEST(InvalidAccessTokenResponse, OnlyTheServicesOwnVerdict) {
  // The extra "description" member shows that further fields beside the code do not disturb the
  // match.
  const std::string invalid = R"({"error":{"code":"invalid_access_token","description":"expired"}})";
  struct Case {
    std::uint16_t status;
    std::string body;
    bool expected;
  };
  // Both conditions must hold: the status is 401 or 403, and the whole body is one JSON object
  // whose error.code is the string "invalid_access_token". White space around the object is fine,
  // but a trailing "x" or a second object makes the body invalid JSON. A code inside an array, or
  // at the top level, does not count.
  const Case cases[] = {
      {401, invalid, true},
      {403, invalid, true},
      {403, " \n" + invalid + "\t ", true},
      {400, invalid, false},
      {500, invalid, false},
      {401, invalid + "x", false},
      {401, invalid + invalid, false},
      {401, "Unauthorized", false},
      {401, "", false},
      {401, R"({"error":{"code":"expired_access_token"}})", false},
      {401, R"({"error":{"code":["invalid_access_token"]}})", false},
      {401, R"({"error":"invalid_access_token"})", false},
      {401, R"({"code":"invalid_access_token"})", false},
      {401, R"([{"error":{"code":"invalid_access_token"}}])", false},
  };
  // A wrong "true" here would make the host drop a valid sign-in, which is why the table has far
  // more negative rows than positive ones.
  for (const auto& c : cases) {
    EXPECT_EQ(api_client::invalid_access_token_response(c.status, c.body), c.expected)
        << c.status << " " << c.body;
  }
}

TEST(CredentialKey, ColonsAndSlashesBecomeUnderscores) {
  // Replacement is character by character: "://" turns into three underscores and the colon before
  // the port into one. The second line shows that the brackets of an IPv6 host stay, so [::1]
  // becomes [__1].
  EXPECT_EQ(api_client::credential_key_for("http://localhost:3800"), "http___localhost_3800");
  EXPECT_EQ(api_client::credential_key_for("https://[::1]:8443"), "https___[__1]_8443");
}

TEST(DesktopApiRequest, ReadFromTheCommandArgument) {
  // An unknown member such as "extra" is ignored, and a null backend_origin reads the same as an
  // absent one.
  auto full = api_client::read_desktop_api_request({{"method", "POST"},
                                                    {"path", "/items"},
                                                    {"body", {{"a", 1}}},
                                                    {"backend_origin", nullptr},
                                                    {"extra", 1}});
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(full->method, "POST");
  EXPECT_EQ(full->body, nlohmann::json({{"a", 1}}));
  EXPECT_FALSE(full->backend_origin);
  auto null_body =
      api_client::read_desktop_api_request({{"method", "GET"}, {"path", "/x"}, {"body", nullptr}});
  // A JSON null body means no body. It must not arrive as a present value holding null, or a
  // request without content could not be told from one that sends the word null.
  EXPECT_FALSE(null_body.value().body);

  // The three refusals are a missing member, a member of the wrong type, and an argument that is
  // no object at all. Their texts are compared whole, so rewording one in the reader breaks this
  // test.
  EXPECT_EQ(api_client::read_desktop_api_request({{"path", "/x"}}).error(), "missing field `method`");
  EXPECT_EQ(api_client::read_desktop_api_request({{"method", "GET"}, {"path", 5}}).error(),
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(api_client::read_desktop_api_request("GET /x").error(),
            "invalid type: string \"GET /x\", expected struct DesktopApiRequest");
}

TEST(DesktopApiResponse, WrittenAsOneObjectInTheRecordsOrder) {
  DesktopApiResponse response{200, "OK", "u", "r", "basic", {{"content-type", "text/plain"}}, "hi"};
  // The comparison is on the written text, because that shows the order of the members. A JSON
  // object type that sorts its keys would put "body" first and fail here.
  EXPECT_EQ(api_client::to_json(response).dump(),
            R"({"status":200,"status_text":"OK","url":"u","response_url":"r","response_type":"basic",)"
            R"("headers":{"content-type":"text/plain"},"body":"hi"})");
}

// ---- send, against servers on loopback ------------------------------------------------------------------

TEST(Send, BuildsTheRequestAndAnswersTheResponse) {
  Running server(echo_server());
  Gateway gateway;
  // The slash at the end of the origin is deliberate: the URLs expected below have a single slash
  // before "api", so the origin must be normalised on the way.
  gateway.set_origin(server.origin() + "/");
  const std::string token = unique_token("send-token");
  ASSERT_TRUE(gateway.store_token(token).has_value());

  auto response = gateway.send(get("/items?q=a b"));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->status_text, "OK");
  // `url` is the address after encoding, so the space typed in the query is %20 here. Without a
  // redirect, response_url is the same.
  EXPECT_EQ(response->url, server.url("/api/v1/items?q=a%20b"));
  EXPECT_EQ(response->response_url, response->url);
  EXPECT_EQ(response->response_type, "basic");
  EXPECT_EQ(response->headers,
            (std::map<std::string, std::string>{{"content-type", "text/plain; charset=utf-8"}}));
  // The echo server answers with the request it received, one header to a line, so the body of the
  // response shows what really went over the connection.
  EXPECT_THAT(response->body, testing::StartsWith("GET /api/v1/items?q=a%20b\n"));
  EXPECT_THAT(response->body, HasSubstr("Accept: application/json\n"));
  EXPECT_THAT(response->body, HasSubstr("User-Agent: TrovenaDesktop/0.1\n"));
  EXPECT_THAT(response->body, HasSubstr("Authorization: Bearer " + token + "\n"));
  // A request without a body must not announce a content type.
  EXPECT_THAT(response->body, testing::Not(HasSubstr("Content-Type")));
  EXPECT_THAT(response->body, testing::Not(HasSubstr("Accept-Encoding")));

  // A body goes with any method as compact UTF-8 JSON, GET included; null is no body.
  ScriptedServer raw("HTTP/1.1 204 No Content\r\n\r\n", false);
  // The same gateway now talks to a server that keeps the raw request, since the exact bytes of
  // the body matter from here on.
  gateway.set_origin("http://127.0.0.1:" + std::to_string(raw.port()));
  struct Case {
    std::string method;
    std::optional<nlohmann::json> body;
    std::string sent;
  };
  // The first row starts from loosely spaced JSON with an escaped é and expects no spaces and the
  // character itself as UTF-8. An empty array is still a body, so "[]" is sent, while the null of
  // the last row sends nothing.
  const Case cases[] = {
      {"get", nlohmann::json::parse(R"({ "name" : "caf\u00e9", "tags": [1, 2] })"),
       R"({"name":"café","tags":[1,2]})"},
      {"POST", nlohmann::json::parse(R"("text")"), R"("text")"},
      {"PATCH", nlohmann::json::parse("[]"), "[]"},
      {"DELETE", nlohmann::json(nullptr), ""},
  };
  for (const auto& c : cases) {
    auto sent = gateway.send({c.method, "/things/1", c.body, std::nullopt});
    ASSERT_TRUE(sent.has_value()) << sent.error();
    std::string request = raw.requests().back();
    // The body starts four bytes after the start of the blank line that ends the headers, hence
    // the + 4.
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), c.sent) << c.method;
    // The header must be there exactly when a body was sent; both sides of the comparison are
    // booleans.
    EXPECT_EQ(request.find("\r\nContent-Type: application/json\r\n") != std::string::npos, !c.sent.empty())
        << c.method;
  }
}

// The configuration is read by every request: an edit in place, a file that stops parsing and an
// origin that does not normalise each take effect at the next request, and so does their undoing.
TEST(Send, EveryRequestReadsTheConfigurationAfresh) {
  // Two servers that differ in their port let the response URL show which version of the file was
  // used.
  Running first(echo_server());
  Running second(echo_server());
  Gateway gateway;
  // Writes the file text through the product's own serialiser without normalising the origin
  // first, which is how the ftp origin can get into the file.
  const auto file_text = [](const std::string& origin) {
    config::DesktopConfig config;
    config.backend_origin = origin;
    return config::config_file_text(config).value();
  };
  struct Step {
    std::string text;
    std::string expected;  // the start of the URL, or a part of the error
    bool fails;
  };
  // After each failing step comes one that works, so an error that stuck to the gateway would show
  // up in the next row. The last two rows are equal: rewriting the same content must change
  // nothing.
  const Step steps[] = {
      {file_text(first.origin()), first.url("/api/v1/"), false},
      {file_text(second.origin()), second.url("/api/v1/"), false},
      {"{", " at line 1 column ", true},
      {file_text(first.origin()), first.url("/api/v1/"), false},
      {file_text("ftp://example.com"), "Backend server must start with http:// or https://.", true},
      {file_text(first.origin()), first.url("/api/v1/"), false},
      {file_text(first.origin()), first.url("/api/v1/"), false},
  };
  // One gateway goes through all the steps; a new one for each step would hide anything kept
  // between requests.
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    gateway.write_config_text(steps[i].text);  // in place: the same file, often the same size
    auto response = gateway.send(get("/items"));
    if (steps[i].fails) {
      ASSERT_FALSE(response.has_value()) << "step " << i;
      EXPECT_THAT(response.error(), HasSubstr(steps[i].expected)) << "step " << i;
    } else {
      ASSERT_TRUE(response.has_value()) << "step " << i << ": " << response.error();
      EXPECT_THAT(response->url, testing::StartsWith(steps[i].expected)) << "step " << i;
    }
  }
}

TEST(Send, EveryStatusIsAResponse) {
  Running server(echo_server([](httplib::Server& server) {
    // The digits captured from the path become the status of the answer, so one route serves all
    // the cases.
    server.Get(R"(/api/v1/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.matches[1]);
      response.set_content("{}", "application/json");
    });
  }));
  Gateway gateway;
  gateway.set_origin(server.origin());
  struct Case {
    std::uint16_t status;
    std::string text;
  };
  // Error statuses such as 404 and 500 are still successful calls: the caller gets a response with
  // that status, not an error. 299 has no standard phrase, and its text is expected to be empty.
  for (const auto& c :
       {Case{404, "Not Found"}, Case{500, "Internal Server Error"}, Case{299, ""}, Case{403, "Forbidden"}}) {
    auto response = gateway.send(get("/status/" + std::to_string(c.status)));
    ASSERT_TRUE(response.has_value()) << response.error();
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->status_text, c.text);
  }
}

TEST(Send, RedirectsKeepAuthorizationOnlyOnTheSameHostAndPort) {
  // `other` is declared first because the routes of `server` refer to it; it is therefore also
  // destroyed last.
  Running other(echo_server());
  Running server(echo_server([&other](httplib::Server& server) {
    server.Get("/api/v1/same", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/api/v1/landed");
    });
    server.Get("/api/v1/away", [&other](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(other.url("/elsewhere"));
    });
    server.Get(R"(/api/v1/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      int left = std::stoi(request.matches[1]);
      // /hop/N answers with N + 1 redirects: N of them count down to /hop/0, and one more leads to
      // /landed.
      response.set_redirect(left == 0 ? "/api/v1/landed" : "/api/v1/hop/" + std::to_string(left - 1));
    });
  }));
  Gateway gateway;
  gateway.set_origin(server.origin());
  const std::string token = unique_token("redirect-token");
  ASSERT_TRUE(gateway.store_token(token).has_value());

  auto same = gateway.send(get("/same"));
  ASSERT_TRUE(same.has_value()) << same.error();
  // `url` stays the address that was asked for, while `response_url` is where the redirects ended.
  EXPECT_EQ(same->url, server.url("/api/v1/same"));
  EXPECT_EQ(same->response_url, server.url("/api/v1/landed"));
  EXPECT_THAT(same->body, HasSubstr("Authorization: Bearer " + token + "\n"));

  // The second server is on another port, and that alone is enough to take the token off the
  // request.
  auto away = gateway.send(get("/away"));
  ASSERT_TRUE(away.has_value()) << away.error();
  EXPECT_EQ(away->response_url, other.url("/elsewhere"));
  EXPECT_THAT(away->body, testing::Not(HasSubstr("Authorization")));

  // /hop/9 takes ten redirects and is still followed; /hop/10 takes eleven and fails. The two
  // calls fix the limit from both sides.
  auto ten = gateway.send(get("/hop/9"));
  ASSERT_TRUE(ten.has_value()) << ten.error();
  EXPECT_EQ(ten->response_url, server.url("/api/v1/landed"));
  auto eleven = gateway.send(get("/hop/10"));
  ASSERT_FALSE(eleven.has_value());
  // The error names the URL first requested, not the hop at which the client gave up.
  EXPECT_EQ(eleven.error(), "redirect failure: too many redirects (" + server.url("/api/v1/hop/10") + ")");
}

// A redirect to another host or port takes the token off the request: the answer that comes back is
// not the verdict of the origin the token belongs to, and must not make the host forget it.
TEST(Send, OnlyAnAnswerFromTheTokensOwnOriginForgetsIt) {
  const std::string invalid = R"({"error":{"code":"invalid_access_token"}})";
  // Adds the rejecting route to either server. The body is held by reference, so `invalid` must
  // outlive both of them.
  auto rejects = [&invalid](httplib::Server& server) {
    server.Get("/api/v1/rejects", [&invalid](const httplib::Request&, httplib::Response& response) {
      response.status = 401;
      response.set_content(invalid, "application/json");
    });
  };
  // The two servers redirect to each other, but one has to start first, before the other's port is
  // known. The handler therefore holds this variable by reference and reads it when a request
  // comes in.
  int home_port = 0;
  Running elsewhere(echo_server([&](httplib::Server& server) {
    rejects(server);
    server.Get("/api/v1/back", [&home_port](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("http://127.0.0.1:" + std::to_string(home_port) + "/api/v1/rejects");
    });
  }));
  Running home(echo_server([&](httplib::Server& server) {
    rejects(server);
    server.Get("/api/v1/away", [&elsewhere](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(elsewhere.url("/api/v1/rejects"));
    });
    server.Get("/api/v1/away-and-back", [&elsewhere](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(elsewhere.url("/api/v1/back"));
    });
    server.Get("/api/v1/here", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/api/v1/rejects");
    });
  }));
  // This must happen before the first request, or /back would redirect to port 0.
  home_port = home.port();
  struct Case {
    std::string path;
    bool forgets;
  };
  const Case cases[] = {
      {"/away", false},           // 302 to another port, whose 401 never saw the token
      {"/away-and-back", false},  // back home, but without the token, which stays off once taken off
      {"/here", true},            // 302 on the same origin: the token went along
      {"/rejects", true},
  };
  // Each case has its own gateway and token, because a case that forgets its token would leave the
  // next one signed out.
  for (const auto& c : cases) {
    Gateway gateway;
    gateway.set_origin(home.origin());
    const std::string token = unique_token("redirected");
    ASSERT_TRUE(gateway.store_token(token).has_value());
    auto response = gateway.send(get(c.path));
    ASSERT_TRUE(response.has_value()) << response.error();
    // All four paths end in the same 401 with the same body, so neither of these can be what
    // decides whether the token is forgotten.
    EXPECT_EQ(response->status, 401) << c.path;
    // Reads the keychain through a store of its own, past the gateway's cache. The next check asks
    // the gateway itself, so the two places where a token is kept are verified separately.
    const auto stored = api_client::read_keychain_access_token(*credential_store::secret_service_store(),
                                                               api_client::credential_key_for(home.origin()));
    EXPECT_EQ(stored.value(), c.forgets ? std::nullopt : std::optional(token)) << c.path;
    EXPECT_EQ(authorization_seen(gateway), c.forgets ? "" : "Bearer " + token) << c.path;
  }
}

TEST(Send, ARedirectFromHttpToHttpsEndsOnTheSecureUrl) {
  // The CA signs the certificate of the secure server, and the client is given the same CA file
  // below; without it the client would have no reason to accept that certificate.
  test_servers::TestCa ca;
  Running secure(echo_server({}, ca.make_server()), "https");
  // The plain server starts second because its redirect needs the address of the secure one.
  Running plain(echo_server([&secure](httplib::Server& server) {
    server.Get("/api/v1/user", [&secure](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(secure.url("/api/v1/user"));
    });
  }));
  api_client::DesktopApiClientOptions options;
  options.http.ca_file = ca.ca_file();
  Gateway gateway(options);
  gateway.set_origin(plain.origin());
  auto response = gateway.send(get("/user"));
  ASSERT_TRUE(response.has_value()) << response.error();
  // The scheme differs between the two URLs: the request began on http and the response came over
  // https.
  EXPECT_EQ(response->url, plain.url("/api/v1/user"));
  EXPECT_EQ(response->response_url, secure.url("/api/v1/user"));
}

TEST(Send, FailuresBeforeAndDuringTheResponse) {
  int refused_port = 0;
  {
    // This server lives just long enough to be given a free port. At the end of the block it is
    // gone, and a connection to that port should be refused.
    ScriptedServer closed("", false);
    refused_port = closed.port();
  }
  const std::string refused_origin = "http://127.0.0.1:" + std::to_string(refused_port);
  // The headers promise 64 bytes but five follow, so the client goes on waiting for the rest of
  // the body.
  ScriptedServer stalls(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 64\r\n\r\n{\"a\":", true);

  api_client::DesktopApiClientOptions options;
  // This ends the wait for the stalled body after half a second instead of the client's usual
  // limit.
  options.http.total_timeout = std::chrono::milliseconds(500);
  Gateway gateway(options);

  gateway.set_origin(refused_origin);
  auto refused = gateway.send(get("/user"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_THAT(refused.error(), testing::StartsWith("could not connect: "));
  // The message ends with the full URL in parentheses, which tells the user which backend was
  // tried.
  EXPECT_THAT(refused.error(), testing::EndsWith(" (" + refused_origin + "/api/v1/user)"));

  gateway.set_origin("http://127.0.0.1:" + std::to_string(stalls.port()));
  auto stalled = gateway.send(get("/user"));
  ASSERT_FALSE(stalled.has_value());
  // The client's own description of the body error, not the text of a failed send.
  EXPECT_THAT(stalled.error(), testing::StartsWith("error reading a response body: "));

  // The configuration decides the origin: its errors are the call's.
  gateway.write_config_text("{\"backend_origin\": 5");
  // The JSON lacks its closing brace, so reading the configuration fails and the call returns that
  // parse error with its position.
  auto unreadable = gateway.send(get("/user"));
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_THAT(unreadable.error(), HasSubstr(" at line 1 column "));
  // This file parses, unlike the one before; it is the scheme of the origin that is refused.
  gateway.set_origin("ftp://example.com");
  EXPECT_EQ(gateway.send(get("/user")).error(), "Backend server must start with http:// or https://.");
}

TEST(Send, RefusedRequestsNeverReachTheNetwork) {
  Gateway gateway;
  // The "put" row has no probe origin and would need the configuration, yet it must report the
  // method: the method is checked before the file is read.
  gateway.write_config_text("not json");  // a check that reads it would fail differently
  struct Case {
    DesktopApiRequest request;
    std::string error;
  };
  // The rows with a probe origin also fix some of the order. " /user" is reported for its white
  // space and not as a path that cannot be probed, so the path rules come first. "/users" shows
  // that the probe path must match exactly, and "localhost:3810" that a probe origin needs its
  // scheme.
  const Case cases[] = {
      {{"put", "/user", std::nullopt, std::nullopt}, "Unsupported API request method: PUT."},
      {{"POST", "/user", std::nullopt, "http://localhost:3810"},
       "Backend probes are only supported for GET /user."},
      {{"GET", "/users", std::nullopt, "http://localhost:3810"},
       "Backend probes are only supported for GET /user."},
      {{"GET", "/user", std::nullopt, "localhost:3810"},
       "Backend server must start with http:// or https://."},
      {{"GET", " /user", std::nullopt, "http://localhost:3810"},
       "API request path must not contain surrounding whitespace."},
  };
  for (const auto& c : cases) EXPECT_EQ(gateway.send(c.request).error(), c.error) << c.request.path;
}

TEST(Send, DecodesTheBodyByCharsetAndByteOrderMark) {
  struct Case {
    std::string response;
    std::map<std::string, std::string> headers;
    std::string body;
  };
  // A byte order mark beats the declared charset: in the first row ff fe announces UTF-16LE, so
  // the six bytes read as "{}" in spite of charset=utf-8. In the second, latin1 turns e9 into é.
  // In the third, the e9 in the header makes its value unusable, charset included; the body is
  // read as UTF-8 and its lone e9 becomes U+FFFD. In the last, fe ff announces UTF-16BE and 00 6b
  // is "k".
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 6\r\n\r\n\xFF\xFE{\0}\0"s,
       {{"content-type", "application/json; charset=utf-8"}},
       "{}"},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=latin1\r\nContent-Length: 4\r\n\r\ncaf\xE9",
       {{"content-type", "text/plain; charset=latin1"}},
       "caf\xC3\xA9"},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=latin1; x=\xE9\r\nContent-Length: "
       "4\r\n\r\ncaf\xE9",
       {},
       "caf\xEF\xBF\xBD"},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/plain; x=\xE9\r\nContent-Length: 4\r\n\r\n\xFE\xFF\0k"s,
       {},
       "k"},
  };
  for (const auto& c : cases) {
    // A scripted server has one fixed answer, so each case starts its own.
    ScriptedServer server(c.response, false);
    Gateway gateway;
    gateway.set_origin("http://127.0.0.1:" + std::to_string(server.port()));
    auto response = gateway.send(get("/user"));
    ASSERT_TRUE(response.has_value()) << response.error();
    EXPECT_EQ(response->headers, c.headers);
    EXPECT_EQ(response->body, c.body);
  }
}

TEST(Send, TheTokenClearingRule) {
  const std::string invalid = R"({"error":{"code":"invalid_access_token"}})";
  Running server(echo_server([&invalid](httplib::Server& server) {
    // The request's own query picks the answer: `status` sets the code, and plain=1 replaces the
    // invalid-token body with text that is not JSON.
    auto answer = [&invalid](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.get_param_value("status"));
      response.set_content(request.get_param_value("plain") == "1" ? "nope" : invalid, "application/json");
    };
    server.Delete("/api/v1/sessions/current", answer);
    server.Get("/api/v1/guarded", answer);
  }));
  struct Case {
    std::string method;
    std::string path;
    bool clears;
  };
  // The guarded rows vary one condition at a time: 401 and 403 with the service's error body clear
  // the token, 400 with that body does not, and neither does 401 with another body.
  const Case cases[] = {
      {"DELETE", "/sessions/current?status=500&plain=1", false},  // a query makes it no sign-out…
      {"GET", "/guarded?status=401", true},
      {"GET", "/guarded?status=403", true},
      {"GET", "/guarded?status=400", false},
      {"GET", "/guarded?status=401&plain=1", false},
  };
  for (const auto& c : cases) {
    Gateway gateway;
    gateway.set_origin(server.origin());
    const std::string token = unique_token("clearing");
    ASSERT_TRUE(gateway.store_token(token).has_value());
    auto response = gateway.send({c.method, c.path, std::nullopt, std::nullopt});
    ASSERT_TRUE(response.has_value()) << response.error();
    // Whether the token was cleared is seen from outside: a second request is echoed back, with or
    // without the header.
    auto after = gateway.send(get("/echo"));
    ASSERT_TRUE(after.has_value()) << after.error();
    // npos means that the token was not sent, which is the same as cleared; this must agree with
    // the table.
    EXPECT_EQ(after->body.find("Authorization: Bearer " + token) == std::string::npos, c.clears) << c.path;
  }

  // …while the sign-out itself clears whatever the status, and the item is gone from the keychain.
  Running sign_out(echo_server([](httplib::Server& server) {
    // The answer is a 500 without any body, so nothing in the response itself asks for the token
    // to be cleared.
    server.Delete("/api/v1/sessions/current",
                  [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
  }));
  Gateway gateway;
  gateway.set_origin(sign_out.origin());
  ASSERT_TRUE(gateway.store_token(unique_token("sign-out")).has_value());
  const std::string key = api_client::credential_key_for(sign_out.origin());
  // The path has no query here, unlike the first row of the table, and that makes it the sign-out.
  auto signed_out = gateway.send({"DELETE", "/sessions/current", std::nullopt, std::nullopt});
  ASSERT_TRUE(signed_out.has_value()) << signed_out.error();
  EXPECT_EQ(signed_out->status, 500);
  auto store = credential_store::secret_service_store();
  // The outer value() requires that the keychain could be read, and the empty optional says that
  // it holds no token; a failed read would not pass for a deleted item.
  EXPECT_EQ(api_client::read_keychain_access_token(*store, key).value(), std::optional<std::string>());
  // The copy in memory must be gone as well, so the next request goes out signed out.
  auto after = gateway.send(get("/echo"));
  EXPECT_THAT(after.value().body, testing::Not(HasSubstr("Authorization")));
}

}  // namespace
