// The values of one sign-in (verifier, challenge, state, nonce) and the URLs it builds.
#include "desktop_auth.h"

#include <openssl/evp.h>
#include <support/base64.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace desktop_auth {

namespace {

constexpr std::string_view INVALID_AUTH_URL = "The backend returned an invalid authentication URL.";

// getentropy serves at most this many bytes per call.
constexpr std::size_t ENTROPY_PIECE = 256;

}  // namespace

// A count above 256 takes several getentropy calls: 300 bytes are filled as 256 and then 44. The
// text is longer than the count, since each 3 bytes become 4 characters: 32 bytes give 43. A count
// of 0 makes no call and gives an empty string.
std::expected<std::string, std::string> random_urlsafe(std::size_t byte_count) {
  std::vector<std::uint8_t> bytes(byte_count);
  for (std::size_t at = 0; at < byte_count; at += ENTROPY_PIECE) {
    if (::getentropy(bytes.data() + at, std::min(ENTROPY_PIECE, byte_count - at)) != 0) {
      return std::unexpected("Could not generate secure randomness: " +
                             std::system_category().message(errno));
    }
  }
  return base64::encode(bytes, base64::Alphabet::url_safe, base64::Padding::without);
}

// Hashes the verifier's characters as they stand, not the random bytes they encode, so the
// verifier must later be presented in exactly this text form.
std::string pkce_challenge(std::string_view verifier) {
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  const int done =
      EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr);
  assert(done == 1 && length == 32 && "SHA-256 is always available");
  (void)done;
  // The buffer has room for the largest digest, so only its first `length` bytes are encoded: 32
  // bytes, hence 43 characters.
  return base64::encode(std::span<const std::uint8_t>(digest.data(), length), base64::Alphabet::url_safe,
                        base64::Padding::without);
}

std::expected<url::Url, std::string> auth_origin_url(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return std::unexpected(std::string(INVALID_AUTH_URL));
  const bool web_scheme = parsed->scheme() == "https" || parsed->scheme() == "http";
  // Only a bare origin passes. The parser gives a web URL without a path the path "/", so that is
  // accepted, while "/app", a query or a fragment is refused.
  if (!web_scheme || !parsed->host() || parsed->path() != "/" || parsed->query() || parsed->fragment()) {
    return std::unexpected(std::string(INVALID_AUTH_URL));
  }
  return std::move(*parsed);
}

std::expected<url::Url, std::string> build_auth_url(std::string_view auth_origin, std::string_view return_to,
                                                    std::string_view state, std::string_view challenge) {
  auto origin = auth_origin_url(auth_origin);
  if (!origin) return std::unexpected(std::move(origin.error()));
  // The leading slash makes this replace the origin's path while its scheme, host and port are
  // kept.
  auto start_url = url::parse("/start", &*origin);
  if (!start_url) return std::unexpected(std::string(INVALID_AUTH_URL));
  // The values go in raw because the serializer escapes them: an "&" inside `return_to` cannot
  // begin another parameter. "S256" must stay in step with pkce_challenge, which hashes with
  // SHA-256.
  const std::pair<std::string, std::string> pairs[] = {
      {"client_id", "desktop"},          {"return_to", std::string(return_to)},
      {"state", std::string(state)},     {"code_challenge", std::string(challenge)},
      {"code_challenge_method", "S256"},
  };
  start_url->set_query(url::form_urlencoded_serialize(pairs));
  return std::move(*start_url);
}

}  // namespace desktop_auth
