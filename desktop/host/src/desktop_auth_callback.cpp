/*
 * Turns the bytes of one browser request on the loopback port into a result page and, when the
 * sign-in's callback is accepted, its code and state. serve_callback_request gathers pieces until
 * read_progress says stop or the stream ends, then answer_callback_request checks encoding,
 * request line, path and parameters in that order. The encoding check must come first, since the
 * word splitter relies on well-formed UTF-8. Rendering is separate: an answer holds just the texts
 * of its page, and render_html_response makes the HTTP response from them. No state is kept
 * between requests.
 */
#include "desktop_auth_callback.h"

#include <support/html.h>

#include <array>
#include <cassert>
#include <cstdint>

namespace desktop_auth {

namespace {

// One code point of well-formed UTF-8 at `at`: its value and length; nullopt when the bytes there do
// not form one (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, or
// a sequence cut short).
struct CodePoint {
  char32_t value;
  // How far the loops over a text advance; at least 1, so they end.
  std::size_t length;
};

std::optional<CodePoint> decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  // `at` must lie inside the text; the callers' loop conditions see to that.
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return CodePoint{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t min = 0;
  // C0 and C1 are left out because they could start only overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
  // is not read past it.
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + i);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // For E2 82 AC the lead gives 2, the next byte makes it 0x82 and the last one 0x20AC, the euro
    // sign.
    value = (value << 6) | (next & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below its minimum of
  // 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return CodePoint{value, length};
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The words of well-formed UTF-8 text between runs of white space.
std::vector<std::string_view> split_white_space(std::string_view text) {
  // The words are views into `text`, which has to outlive them.
  std::vector<std::string_view> words;
  std::size_t word_start = 0;
  bool in_word = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto point = decode_utf8(text, at);
    assert(point && "the request was checked to be UTF-8");
    if (is_white_space(point->value)) {
      // Pushed at the first white space after a word only, so a longer run gives no empty words.
      if (in_word) words.push_back(text.substr(word_start, at - word_start));
      in_word = false;
    } else if (!in_word) {
      word_start = at;
      in_word = true;
    }
    at += point->length;
  }
  // A word that reaches the end of the text has no white space after it to close it.
  if (in_word) words.push_back(text.substr(word_start));
  return words;
}

// The first line, without its LF and a CR before it; the whole text when there is no LF.
std::string_view request_line(std::string_view request) {
  std::string_view line = request.substr(0, request.find('\n'));
  // The size comparison tells whether an LF was cut off. In a text without one, a final CR belongs
  // to the line and stays.
  if (line.ends_with('\r') && line.size() < request.size()) line.remove_suffix(1);
  return line;
}

// The target of a request line "GET {target} HTTP/…", or nullopt for any other.
std::optional<std::string_view> get_target(std::string_view line) {
  const auto words = split_white_space(line);
  if (words.size() < 3 || words[0] != "GET" || !words[1].starts_with('/')) return std::nullopt;
  if (words[2].size() < 5 || !words[2].starts_with("HTTP/")) return std::nullopt;
  return words[1];
}

// An answer without parameters, used for each refusal: the browser gets its page but the sign-in
// is not completed by it.
CallbackAnswer page(const ResultPage& result) { return {.page = result, .params = std::nullopt}; }

constexpr std::string_view LOGO_MARK =
    R"html(<svg class="logomark" viewBox="0 0 512 512" aria-hidden="true">)html"
    R"html(<rect x="16" y="16" width="480" height="480" rx="112" fill="#15171f"/>)html"
    R"html(<g transform="rotate(-40 256 256)">)html"
    R"html(<path d="M150 166h150l84 90-84 90H150a28 28 0 0 1-28-28V194a28 28 0 0 1 28-28z" fill="#fbf6e9"/>)html"
    R"html(<circle cx="312" cy="256" r="28" fill="#f8674e"/>)html"
    R"html(<rect x="168" y="226" width="92" height="18" rx="9" fill="#f8674e" opacity="0.9"/>)html"
    R"html(<rect x="168" y="268" width="64" height="18" rx="9" fill="#212530" opacity="0.35"/>)html"
    R"html(</g></svg>)html";

// Neither this icon nor the alert one sets a colour; the `.badge svg` rule in PAGE_STYLE strokes
// them in the badge's text colour.
constexpr std::string_view CHECK_ICON =
    R"html(<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true">)html"
    R"html(<path d="M20 6 9 17l-5-5"/></svg>)html";

constexpr std::string_view ALERT_ICON =
    R"html(<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true">)html"
    R"html(<circle cx="12" cy="12" r="10"/><path d="M12 7.5v5.5"/><path d="M12 16.5h.01"/></svg>)html";

// The page offers Inter from a web-font service; offline, the system fonts after it in the stack
// serve, and display=swap keeps the text visible while the font loads.
constexpr std::string_view PAGE_HEAD_LINKS =
    R"html(<link rel="preconnect" href="https://fonts.googleapis.com">)html"
    "\n"
    R"html(<link rel="preconnect" href="https://fonts.gstatic.com" crossorigin>)html"
    "\n"
    R"html(<link rel="stylesheet" href="https://fonts.googleapis.com/css2?family=Inter:wght@500;600;700;800&amp;display=swap">)html"
    "\n";

// The body's class picks the status colours, which the bar on top of the card and the badge share.
// The class names `success` and `error` must match those written by render_result_page.
constexpr std::string_view PAGE_STYLE = R"html(<style>
:root {
  --paper: #fbf6e9;
  --card: #fdfaf2;
  --ink: #212530;
  --muted: #7b7163;
  --border: #e8e3d5;
  --primary: #f8674e;
  --success: #2fb37a;
  --success-soft: rgba(47, 179, 122, 0.14);
  --error: #e23b2c;
  --error-soft: rgba(226, 59, 44, 0.14);
  --shadow: 0 24px 60px rgba(33, 37, 48, 0.12);
  color-scheme: light dark;
}
@media (prefers-color-scheme: dark) {
  :root {
    --paper: #15171f;
    --card: #212530;
    --ink: #fbf6e9;
    --muted: #aeb7c6;
    --border: rgba(251, 246, 233, 0.12);
    --primary: #fa8b79;
    --success: #2fc88a;
    --success-soft: rgba(47, 200, 138, 0.18);
    --error: #f25946;
    --error-soft: rgba(242, 89, 70, 0.2);
    --shadow: 0 28px 70px rgba(0, 0, 0, 0.45);
  }
}
* { box-sizing: border-box; }
body {
  min-height: 100vh;
  margin: 0;
  display: grid;
  place-items: center;
  padding: 28px;
  background: var(--paper);
  color: var(--ink);
  font-family: "Inter", ui-sans-serif, -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif;
  font-feature-settings: "ss01", "cv11";
  letter-spacing: -0.01em;
}
body.success { --status: var(--success); --status-soft: var(--success-soft); }
body.error { --status: var(--error); --status-soft: var(--error-soft); }
main {
  position: relative;
  width: min(100%, 420px);
  border: 1px solid var(--border);
  border-radius: 12px;
  background: var(--card);
  box-shadow: var(--shadow);
  padding: 32px;
  overflow: hidden;
}
main::before {
  content: "";
  position: absolute;
  top: 0;
  left: 0;
  right: 0;
  height: 4px;
  background: var(--status);
}
.logomark { width: 36px; height: 36px; display: block; margin-bottom: 24px; }
.badge {
  display: inline-flex;
  align-items: center;
  gap: 6px;
  margin-bottom: 14px;
  padding: 4px 10px;
  border-radius: 999px;
  background: var(--status-soft);
  color: var(--status);
  font-size: 12px;
  font-weight: 600;
  letter-spacing: 0.02em;
}
.badge svg {
  width: 14px;
  height: 14px;
  stroke: currentColor;
  stroke-width: 2.4;
  fill: none;
  stroke-linecap: round;
  stroke-linejoin: round;
}
h1 { margin: 0; font-size: 28px; font-weight: 700; line-height: 1.1; letter-spacing: -0.02em; }
.message { margin: 12px 0 0; color: var(--muted); font-size: 15px; line-height: 1.55; }
.hint {
  margin: 24px 0 0;
  padding-top: 18px;
  border-top: 1px solid var(--border);
  color: var(--muted);
  font-size: 13px;
  line-height: 1.5;
}
</style>
)html";

}  // namespace

ReadProgress read_progress(std::string_view received) {
  // The limit comes first: a head that ends within more than the limit is still refused.
  if (received.size() > CALLBACK_REQUEST_LIMIT) return ReadProgress::too_large;
  // The search covers everything received, not just the newest piece, so a blank line split
  // between two reads is still found. Exactly 8192 bytes are still accepted.
  if (received.size() >= 4 && received.find("\r\n\r\n") != std::string_view::npos)
    return ReadProgress::complete;
  return ReadProgress::more;
}

CallbackAnswer serve_callback_request(const ReadPiece& read_piece, std::string_view callback_path,
                                      std::string_view expected_state) {
  std::string received;
  std::array<char, CALLBACK_READ_PIECE> buffer{};
  for (;;) {
    // A read error discards what has arrived so far and gives the invalid-request page.
    const auto count = read_piece(buffer.data(), buffer.size());
    if (!count) return page(INVALID_REQUEST_PAGE);
    // The end of the stream is not an error: what arrived is answered as it stands, even without
    // the blank line. An empty request then fails for want of a request line.
    if (*count == 0) break;
    assert(*count <= buffer.size());
    // Appends by count, because the buffer has no terminating zero and may hold bytes of an
    // earlier, longer piece.
    received.append(buffer.data(), *count);
    const auto progress = read_progress(received);
    if (progress == ReadProgress::too_large) return page(TOO_LARGE_PAGE);
    if (progress == ReadProgress::complete) break;
  }
  return answer_callback_request(received, callback_path, expected_state);
}

CallbackAnswer answer_callback_request(std::string_view request, std::string_view callback_path,
                                       std::string_view expected_state) {
  if (!is_valid_utf8(request)) return page(INVALID_REQUEST_PAGE);
  // The target is a view into `request`; the headers after the first line are not looked at.
  const auto target = get_target(request_line(request));
  if (!target) return page(INVALID_REQUEST_PAGE);
  const auto url = parse_callback_target(*target);
  if (!url) return page(INVALID_REQUEST_PAGE);
  // Compared before the parameters, so a browser's extra request for /favicon.ico gets the
  // not-found page whatever its query holds.
  if (url->path != callback_path) return page(NOT_FOUND_PAGE);

  std::optional<std::string> code;
  std::optional<std::string> state;
  for (const auto& [name, value] : url->query_pairs) {
    // The last of several equal names wins: "code=a&code=b" gives b. Names other than these two
    // are ignored.
    if (name == "code") code = value;
    if (name == "state") state = value;
  }
  // A callback that reports an error in place of a code ends here too, with the invalid-request
  // page.
  if (!code || code->empty() || !state || state->empty()) return page(INVALID_REQUEST_PAGE);
  // Ties the callback to the sign-in that was started here; a code that arrives with another state
  // is not passed on.
  if (*state != expected_state) return page(STATE_MISMATCH_PAGE);
  return {.page = SIGNED_IN_PAGE,
          .params = CallbackParams{.code = std::move(*code), .state = std::move(*state)}};
}

std::string html_escape(std::string_view text) { return html::escape(text); }

std::string render_result_page(std::string_view status, std::string_view title, std::string_view message) {
  // The first digit of the status line decides the look: "200 OK" is a success, "404 Not Found" an
  // error.
  const bool success = status.starts_with('2');
  // Escaped once and used twice, in the title element and in the heading.
  const std::string escaped_title = html_escape(title);
  std::string page;
  // Room set aside to avoid repeated growth while appending; it is no limit, and a longer page
  // still fits.
  page.reserve(6144);
  page += "<!doctype html>\n<html lang=\"en\">\n<head>\n";
  page += "<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<meta name=\"color-scheme\" content=\"light dark\">\n";
  page += "<title>" + escaped_title + "</title>\n";
  page += PAGE_HEAD_LINKS;
  page += PAGE_STYLE;
  page += "</head>\n<body class=\"";
  page += success ? "success" : "error";
  page += "\">\n<main role=\"status\" aria-live=\"polite\">\n";
  page += LOGO_MARK;
  page += "\n<span class=\"badge\">";
  page += success ? CHECK_ICON : ALERT_ICON;
  page += success ? "Signed in" : "Sign-in failed";
  page += "</span>\n<h1>" + escaped_title + "</h1>\n";
  page += "<p class=\"message\">" + html_escape(message) + "</p>\n";
  page += "<p class=\"hint\">You can close this tab and return to the Trovena desktop app.</p>\n";
  page += "</main>\n</body>\n</html>\n";
  return page;
}

std::string render_html_response(std::string_view status, std::string_view title, std::string_view message) {
  // Rendered before the head is written, because Content-Length needs its size. That is a count of
  // bytes, as HTTP requires, not of characters.
  const std::string page = render_result_page(status, title, message);
  std::string response = "HTTP/1.1 ";
  response += status;
  response += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  response += std::to_string(page.size());
  // The empty line ends the head; the page follows directly, so that its bytes match the announced
  // length.
  response += "\r\nConnection: close\r\n\r\n";
  response += page;
  return response;
}

// Empty text passes. Each step moves on by a whole code point, so a continuation byte met at the
// start of a step is a stray one and fails.
bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto point = decode_utf8(text, at);
    if (!point) return false;
    at += point->length;
  }
  return true;
}

}  // namespace desktop_auth
