// The backend-origin rule: what the user types, reduced to the origin that is stored and used.
#include "config.h"

#include <support/url.h>

#include <algorithm>
#include <optional>

namespace config {

namespace {

// Takes a decoded code point, never a raw byte: 0x85 and 0xa0 also occur as continuation bytes in
// UTF-8, so a test on bytes would cut other characters apart.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The code point encoded by exactly the bytes of `unit`, or nullopt when they are not one.
std::optional<char32_t> decode(std::string_view unit) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(unit[i]); };
  if (unit.size() == 1) return byte(0) < 0x80 ? std::optional<char32_t>(byte(0)) : std::nullopt;
  // A unit of several bytes that begins below 0xc0 gets 0 here, which matches no size, so it is
  // refused.
  std::size_t expected = byte(0) >= 0xf0 ? 4 : byte(0) >= 0xe0 ? 3 : byte(0) >= 0xc0 ? 2 : 0;
  if (expected != unit.size()) return std::nullopt;
  // The shift leaves the payload bits of the lead byte. For E3 80 80 the mask is 0x7f >> 3 = 0x0f,
  // which gives 3; the two continuation bytes then shift it to 0xc0 and to 0x3000, a white space.
  char32_t c = byte(0) & (0x7f >> expected);
  for (std::size_t i = 1; i < unit.size(); ++i) {
    if ((byte(i) & 0xc0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i) & 0x3f);
  }
  return c;
}

// A stray continuation byte counts as length 1. The result can exceed what is left of the text, so
// the caller has to clamp it.
std::size_t lead_length(unsigned char lead) {
  return lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
}

constexpr std::string_view kRequired = "Backend server is required.";
constexpr std::string_view kScheme = "Backend server must start with http:// or https://.";
constexpr std::string_view kNoPath = "Enter the server origin only, without a path.";
constexpr std::string_view kNoApi = "Enter the server origin only, without /api/v1.";
constexpr std::string_view kLocal = "Couldn't normalize local backend server.";
constexpr std::string_view kTooLong = "Backend server must be at most 2048 characters long.";

// Counts the bytes that are not continuation bytes, so a two-byte "é" adds one to the length, not
// two.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

std::unexpected<std::string> fail(std::string_view message) { return std::unexpected(std::string(message)); }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const auto length = std::min(lead_length(static_cast<unsigned char>(text.front())), text.size());
    // A sequence cut short by the end of the text has the wrong size for its lead byte; decode
    // refuses it and the trimming stops there.
    const auto c = decode(text.substr(0, length));
    if (!c || !is_white_space(*c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // Steps back over at most three continuation bytes to find where the last code point starts.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80)
      --start;
    const auto c = decode(text.substr(start));
    if (!c || !is_white_space(*c)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

bool is_local_frontend_dev_origin(const url::Url& url) {
  // A URL that reports no port differs from the constant too, and so is not a dev origin.
  if (url.port() != LOCAL_FRONTEND_DEV_PORT) return false;
  const auto host = url.host();
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

std::expected<std::string, std::string> normalize_origin(std::string_view entry) {
  auto text = trim_white_space(entry);
  while (text.ends_with('/')) text.remove_suffix(1);
  if (text.empty()) return fail(kRequired);
  // Measured after trimming, so surrounding white space and trailing slashes do not count towards
  // the limit.
  if (code_points(text) > MAX_ORIGIN_ENTRY_LENGTH) return fail(kTooLong);

  auto parsed = url::parse(text);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return fail(kScheme);
  if (parsed->query() || parsed->fragment()) return fail(kNoPath);
  // "/api" and "/api/v1" get the message about the API path, while "/apis" gets the general one.
  const auto path = parsed->path();
  if (!path.empty() && path != "/")
    return fail(path == "/api" || path.starts_with("/api/") ? kNoApi : kNoPath);

  // Must come before the port is read below, so that the dev server's address is stored with the
  // backend's port.
  if (is_local_frontend_dev_origin(*parsed) && !parsed->set_port(LOCAL_BACKEND_PORT)) return fail(kLocal);
  const auto host = parsed->host();
  if (!host) return fail(kScheme);  // http and https URLs always have one

  // The origin alone: scheme, host and a port other than the default. User name and password are
  // left out, so that no credentials end up in the configuration file.
  std::string origin = std::string(parsed->scheme()) + "://" + std::string(*host);
  if (const auto port = parsed->port()) origin += ":" + std::to_string(*port);
  return origin;
}

}  // namespace config
