// The values and URLs of a sign-in: PKCE, randomness, the auth origin rule, the sign-in URL, and how
// a service answer is judged.
#include "desktop_auth.h"

#include <support/base64.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The pair is a published vector, so it fixes both the hash and the encoding: a padded result, or
// one in the standard base64 alphabet, would not match.
TEST(Pkce, TheChallengeIsRfc7636sS256OfTheVerifier) {
  // RFC 7636, Appendix B.
  EXPECT_EQ(desktop_auth::pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // An empty verifier is hashed like any other. SHA-256 gives 32 bytes for any input; unpadded
  // base64 turns the first 30 into 40 characters and the last 2 into 3, hence 43.
  EXPECT_EQ(desktop_auth::pkce_challenge("").size(), 43u);
}

// The bytes behind base64url text without padding.
std::vector<std::uint8_t> decode_urlsafe(std::string text) {
  // The two alphabets differ only in these two characters, so swapping them gives text in the
  // standard base64 alphabet.
  std::replace(text.begin(), text.end(), '-', '+');
  std::replace(text.begin(), text.end(), '_', '/');
  // Padding brings the length to a multiple of four. The 1000 bytes decoded below come as 1334
  // characters, 2 past a multiple of four, so two '=' are added; the outer % 4 adds none when the
  // length already fits.
  text.append((4 - text.size() % 4) % 4, '=');
  auto bytes = base64::decode(text);
  EXPECT_TRUE(bytes.has_value()) << bytes.error();
  // A failed decode is recorded above and gives an empty vector, so the caller's size check stops
  // the test before it forms iterators into missing bytes.
  return bytes.value_or(std::vector<std::uint8_t>{});
}

TEST(RandomUrlsafe, GivesFreshBase64urlOfTheRequestedBytes) {
  // Unpadded base64 needs 4n/3 characters, rounded up: 16 bytes give 22, 24 give exactly 32, 1
  // gives 2, and 0 bytes give empty text rather than an error.
  const std::pair<std::size_t, std::size_t> lengths[] = {{32, 43}, {16, 22}, {24, 32}, {0, 0}, {1, 2}};
  for (const auto& [bytes, characters] : lengths) {
    const auto text = desktop_auth::random_urlsafe(bytes);
    ASSERT_TRUE(text.has_value()) << text.error();
    EXPECT_EQ(text->size(), characters) << bytes;
    // The allowed set has no '=', so padding fails here as well as '+' and '/'.
    EXPECT_EQ(text->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
  }

  // Twenty draws of 128 bits practically never repeat, so a smaller set means the source gives the
  // same bytes again.
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) seen.insert(desktop_auth::random_urlsafe(16).value());
  EXPECT_EQ(seen.size(), 20u);

  // More than one piece of the random source: every piece is filled.
  const auto large = decode_urlsafe(desktop_auth::random_urlsafe(1000).value());
  // An assertion that ends the test, because the iterators below assume all 1000 bytes are there.
  ASSERT_EQ(large.size(), 1000u);
  // The pieces start at 0, 256, 512 and 768; the last holds only 232 bytes, which is why its end
  // is capped at 1000.
  for (std::size_t piece = 0; piece < 1000; piece += 256) {
    const auto begin = large.begin() + static_cast<std::ptrdiff_t>(piece);
    const auto end = large.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(piece + 256, 1000));
    // Single zero bytes are normal in random data, but a whole piece of at least 232 zeros is not
    // to be expected, so it means the piece was left unfilled.
    EXPECT_TRUE(std::any_of(begin, end, [](std::uint8_t b) { return b != 0; })) << "piece at " << piece;
  }
}

TEST(AuthOriginUrl, AcceptsAnHttpOrHttpsOriginAndNothingElse) {
  // The accepted text comes back normalized: surrounding blanks go, scheme and host become lower
  // case, the default port 443 is dropped and the path becomes "/". A port that is not the
  // default, such as 3800, stays.
  const std::pair<std::string, std::string> accepted[] = {
      {"https://auth.example.com", "https://auth.example.com/"},
      {"https://auth.example.com/", "https://auth.example.com/"},
      {"http://127.0.0.1:3800", "http://127.0.0.1:3800/"},
      {"HTTPS://Auth.Example.COM:443", "https://auth.example.com/"},
      {"  https://auth.example.com  ", "https://auth.example.com/"},
  };
  for (const auto& [text, href] : accepted) {
    const auto url = desktop_auth::auth_origin_url(text);
    ASSERT_TRUE(url.has_value()) << text << ": " << url.error();
    EXPECT_EQ(url->href(), href);
  }
  // A bare "?" or "#" is refused too, although nothing follows it, so the presence of a query or
  // fragment counts and not its content.
  const std::string rejected[] = {
      "https://auth.example.com/start",
      "https://auth.example.com/a/",
      "https://auth.example.com?",
      "https://auth.example.com/?next=1",
      "https://auth.example.com#",
      "https://auth.example.com/#top",
      "ftp://auth.example.com/",
      "file:///",
      "mailto:auth@example.com",
      "auth.example.com",
      "/start",
      "https://",
      "",
      "not a url",
  };
  for (const auto& text : rejected) {
    // Text that is no URL and a URL of the wrong kind give the same message, so the caller cannot
    // tell them apart by the error.
    EXPECT_EQ(desktop_auth::auth_origin_url(text),
              std::unexpected(std::string("The backend returned an invalid authentication URL.")))
        << text;
  }
}

TEST(BuildAuthUrl, PutsTheFiveKeysInOrderFormEncoded) {
  // The state holds the characters that form encoding must change: the blank becomes "+", so a
  // real "+" has to become "%2B", and "&" and "=" are escaped so that they cannot split the query.
  const auto url =
      desktop_auth::build_auth_url("https://auth.example.com/", "http://127.0.0.1:4567/auth/callback/n0nce",
                                   "st ate+&=", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  ASSERT_TRUE(url.has_value()) << url.error();
  EXPECT_EQ(url->href(),
            "https://auth.example.com/start?client_id=desktop"
            "&return_to=http%3A%2F%2F127.0.0.1%3A4567%2Fauth%2Fcallback%2Fn0nce"
            "&state=st+ate%2B%26%3D"
            "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
            "&code_challenge_method=S256");

  // The origin may come without its final slash; the path is still "/start" with one slash.
  const auto without_slash = desktop_auth::build_auth_url("http://localhost:3800", "r", "s", "c");
  ASSERT_TRUE(without_slash.has_value());
  EXPECT_EQ(without_slash->href(),
            "http://localhost:3800/start?client_id=desktop&return_to=r&state=s&code_challenge=c"
            "&code_challenge_method=S256");

  // An origin with a path is refused with the message auth_origin_url gives, rather than having
  // "/start" added behind "/x".
  EXPECT_EQ(desktop_auth::build_auth_url("https://auth.example.com/x", "r", "s", "c"),
            std::unexpected(std::string("The backend returned an invalid authentication URL.")));
}

TEST(EnsureSuccess, PassesA2xxAndOtherwiseGivesTheServicesDescriptionOrTheFallback) {
  struct Case {
    std::uint16_t status;
    std::string body;
    std::optional<std::string> error;  // nullopt: passes
  };
  const std::string fallback = "Could not load authentication configuration.";
  // 199 and 300 sit just outside the range of success, and 299 is its upper end. A success is not
  // read for an error, so a body that is no JSON or that holds a description still passes.
  // Otherwise the description must be a string inside an "error" object at the top level; an empty
  // or blank-padded one is given unchanged, while text after the JSON makes the whole body
  // unusable.
  const Case cases[] = {
      {200, "", std::nullopt},
      {204, "not json", std::nullopt},
      {299, R"({"error": {"description": "ignored"}})", std::nullopt},
      {503, R"({"error": {"code": "unavailable", "description": "Down for maintenance."}})",
       "Down for maintenance."},
      {400, R"({"error": {"description": ""}})", ""},
      {401, R"(  {"error": {"description": "  spaced  "}}  )", "  spaced  "},
      {500, "<html><body>Bad gateway</body></html>", fallback},
      {500, R"({"error": {"description": 5}})", fallback},
      {500, R"({"error": {"description": null}})", fallback},
      {500, R"({"error": "broken"})", fallback},
      {500, R"({"message": "no error member"})", fallback},
      {500, R"([{"error": {"description": "in an array"}}])", fallback},
      {500, R"({"error": {"description": "x"}} trailing)", fallback},
      {500, "", fallback},
      {199, "", fallback},
      {300, "", fallback},
  };
  for (const auto& c : cases) {
    api_client::DesktopApiResponse response;
    response.status = c.status;
    response.body = c.body;
    const auto result = desktop_auth::ensure_success(response, fallback);
    if (c.error) {
      // Status and body are printed because many rows share the same fallback, and the error alone
      // would not show which one failed.
      EXPECT_EQ(result, std::unexpected(*c.error)) << c.status << " " << c.body;
    } else {
      EXPECT_TRUE(result.has_value()) << c.status << " " << c.body;
    }
  }
}

}  // namespace
