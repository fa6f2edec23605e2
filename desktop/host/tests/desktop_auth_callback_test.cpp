// The callback server's request handling without sockets: request bytes in, result page (and the
// accepted code and state) out; and the exact response that carries each page.
#include "desktop_auth_callback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

using desktop_auth::CallbackAnswer;
using desktop_auth::CallbackParams;
using desktop_auth::ResultPage;
using testing::HasSubstr;
using testing::Not;

// PATH and STATE are the expected values that both helpers, answer and serve, pass in. The
// dot-segment and percent-encoded cases spell the path out by hand, and one mismatch case spells
// STATE in upper case, so those literals must change along with these.
constexpr std::string_view PATH = "/auth/callback/abcdefghijklmnopqrstuvwxyz012345";
constexpr std::string_view STATE = "0123456789abcdefghijkl";

CallbackAnswer answer(std::string_view request) {
  return desktop_auth::answer_callback_request(request, PATH, STATE);
}

// The target goes in exactly as given, with no encoding, so a case controls the raw bytes of the
// request line.
std::string get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string callback(std::string_view query) { return get(std::string(PATH) + "?" + std::string(query)); }

// Built from STATE, so it matches what answer and serve expect. A case that uses it and is still
// rejected must fail for some other reason.
const std::string GOOD_QUERY = "code=the-code&state=" + std::string(STATE);

TEST(CallbackRequest, AcceptedCallbacksGiveTheirCodeAndState) {
  struct Case {
    std::string name;
    std::string request;
    std::string code;
  };
  const std::string path(PATH);
  const std::string state(STATE);
  // Each row bends one rule and must still be accepted. In the form-decoded row a%2Bb+c%20d
  // becomes "a+b c d": a literal plus turns into a space before percent-decoding, since the
  // reverse order would turn the decoded %2B into a space too. The repeated-key rows put the wrong
  // value first, so taking the first match would fail them.
  const std::vector<Case> cases = {
      {"plain", callback(GOOD_QUERY), "the-code"},
      {"code given twice: the last", callback("code=first&state=" + state + "&code=second"), "second"},
      {"state given twice: the last", callback("state=old&code=c&state=" + state), "c"},
      {"form-decoded", callback("code=a%2Bb+c%20d&state=" + state), "a+b c d"},
      {"other pairs ignored", callback("x=1&code=c&state=" + state + "&scope=all"), "c"},
      {"dot segments resolved first",
       get("/x/../auth/callback/abcdefghijklmnopqrstuvwxyz012345?" + GOOD_QUERY), "the-code"},
      {"tabs and runs of blanks", "GET\t " + path + "?" + GOOD_QUERY + "  \tHTTP/1.1\r\n\r\n", "the-code"},
      {"white space at the ends", "  GET " + path + "?" + GOOD_QUERY + " HTTP/1.1 \r\n\r\n", "the-code"},
      {"no-break space separates", "GET\u00a0" + path + "?" + GOOD_QUERY + "\u3000HTTP/1.1\r\n\r\n",
       "the-code"},
      {"words after the version ignored", "GET " + path + "?" + GOOD_QUERY + " HTTP/1.1 extra words\r\n\r\n",
       "the-code"},
      {"a bare version prefix", "GET " + path + "?" + GOOD_QUERY + " HTTP/\r\n\r\n", "the-code"},
      {"LF line ends", "GET " + path + "?" + GOOD_QUERY + " HTTP/1.0\n\n", "the-code"},
      {"no line end at all", "GET " + path + "?" + GOOD_QUERY + " HTTP/1.1", "the-code"},
      {"UTF-8 in a header", "GET " + path + "?" + GOOD_QUERY + " HTTP/1.1\r\nX-Name: Zoë\r\n\r\n",
       "the-code"},
  };
  for (const auto& c : cases) {
    const auto result = answer(c.request);
    EXPECT_EQ(result.page, desktop_auth::SIGNED_IN_PAGE) << c.name;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Comparing with a value also fails when no parameters were returned.
    EXPECT_EQ(result.params, (CallbackParams{.code = c.code, .state = state})) << c.name;
  }
}

TEST(CallbackRequest, RejectedRequestsGetTheirPageAndNoParameters) {
  struct Case {
    std::string name;
    std::string request;
    ResultPage page;
  };
  const std::string path(PATH);
  const std::string state(STATE);
  const auto invalid = desktop_auth::INVALID_REQUEST_PAGE;
  const auto not_found = desktop_auth::NOT_FOUND_PAGE;
  // The rows also fix which page wins. An empty or missing state is an invalid request, not a
  // mismatch; a mismatch needs a code and a different, non-empty state. The path is compared
  // without percent-decoding, so %61 does not count as "a". The malformed UTF-8 rows carry a good
  // request line and put the bad bytes after it, which shows that the check covers more than the
  // line being parsed.
  const std::vector<Case> cases = {
      {"another sign-in's state", callback("code=c&state=older-state"), desktop_auth::STATE_MISMATCH_PAGE},
      {"state differs in case", callback("code=c&state=0123456789ABCDEFGHIJKL"),
       desktop_auth::STATE_MISMATCH_PAGE},
      {"code empty", callback("code=&state=" + state), invalid},
      {"code empty last", callback("code=c&code=&state=" + state), invalid},
      {"state empty", callback("code=c&state="), invalid},
      {"code missing", callback("state=" + state), invalid},
      {"state missing", callback("code=c"), invalid},
      {"no query", get(path), invalid},
      {"empty query", get(path + "?"), invalid},
      {"root", get("/"), not_found},
      {"favicon", get("/favicon.ico"), not_found},
      {"trailing slash", get(path + "/?" + GOOD_QUERY), not_found},
      {"shorter nonce", get(path.substr(0, path.size() - 1) + "?" + GOOD_QUERY), not_found},
      {"percent-encoded path", get("/auth/callback/%61bcdefghijklmnopqrstuvwxyz012345?" + GOOD_QUERY),
       not_found},
      {"POST", "POST " + path + "?" + GOOD_QUERY + " HTTP/1.1\r\n\r\n", invalid},
      {"lower-case method", "get " + path + "?" + GOOD_QUERY + " HTTP/1.1\r\n\r\n", invalid},
      {"two words", "GET " + path + "?" + GOOD_QUERY + "\r\n\r\n", invalid},
      {"one word", "GET\r\n\r\n", invalid},
      {"version too short", "GET " + path + "?" + GOOD_QUERY + " HTTP\r\n\r\n", invalid},
      {"version of another protocol", "GET " + path + "?" + GOOD_QUERY + " HTTPS/1.1\r\n\r\n", invalid},
      {"absolute target", "GET http://127.0.0.1" + path + "?" + GOOD_QUERY + " HTTP/1.1\r\n\r\n", invalid},
      {"asterisk target", "GET * HTTP/1.1\r\n\r\n", invalid},
      {"empty request", "", invalid},
      {"blank line first", "\r\n" + callback(GOOD_QUERY), invalid},
      {"stray byte in a header", "GET " + path + "?" + GOOD_QUERY + " HTTP/1.1\r\nX: \xff\r\n\r\n", invalid},
      {"overlong slash", "GET " + path + "?" + GOOD_QUERY + " HTTP/1.1\r\nX: \xc0\xaf\r\n\r\n", invalid},
      {"surrogate", "GET " + path + "?" + GOOD_QUERY + " HTTP/1.1\r\nX: \xed\xa0\x80\r\n\r\n", invalid},
      {"past U+10FFFF", "GET " + path + "?" + GOOD_QUERY + " HTTP/1.1\r\nX: \xf4\x90\x80\x80\r\n\r\n",
       invalid},
      {"cut-off sequence at the end", callback(GOOD_QUERY) + "\xe2\x82", invalid},
  };
  for (const auto& c : cases) {
    const auto result = answer(c.request);
    EXPECT_EQ(result.page, c.page) << c.name;
    // A mismatch row does contain a code, so this makes sure that it is not handed out along with
    // the error page.
    EXPECT_EQ(result.params, std::nullopt) << c.name;
  }
}

// Feeds a request in pieces of the given sizes (the last size repeats), then ends the stream, or
// fails the next read when `fail_at_end` is set.
struct PieceStream {
  std::string bytes;
  // Must not be empty, because the index below is clamped to size() - 1. A size of 0 would look
  // like the end of the stream.
  std::vector<std::size_t> piece_sizes = {desktop_auth::CALLBACK_READ_PIECE};
  bool fail_at_end = false;
  // The count of bytes handed out so far. Tests read it after serving to see how far the reader
  // went.
  std::size_t offered = 0;
  std::size_t reads = 0;

  std::optional<std::size_t> operator()(char* buffer, std::size_t size) {
    // Clamping the index makes the last size repeat: with {1000, 1024}, the first read gets 1000
    // and each later one 1024.
    const std::size_t piece = piece_sizes[std::min(reads++, piece_sizes.size() - 1)];
    // The smallest of the planned piece, the caller's buffer and what is left. offered never
    // passes bytes.size(), so the subtraction cannot wrap.
    const std::size_t count = std::min({piece, size, bytes.size() - offered});
    // No value means a failed read, while a count of 0 means an orderly end. Bytes still left are
    // delivered first, so the failure comes only once they run out.
    if (count == 0 && fail_at_end) return std::nullopt;
    std::copy_n(bytes.data() + offered, count, buffer);
    offered += count;
    return count;
  }
};

CallbackAnswer serve(PieceStream& stream) {
  // The reader refers to the caller's stream instead of holding a copy, so the test can look at
  // offered afterwards.
  const desktop_auth::ReadPiece read = [&stream](char* buffer, std::size_t size) {
    return stream(buffer, size);
  };
  return desktop_auth::serve_callback_request(read, PATH, STATE);
}

// A callback request of exactly `size` bytes: the request line, then one padding header.
std::string request_of_size(std::size_t size) {
  std::string head = "GET " + std::string(PATH) + "?" + GOOD_QUERY + " HTTP/1.1\r\nX-Padding: ";
  // The 4 leaves room for the closing blank line. The text before the padding takes 116 bytes, so
  // a size of 8192 gets 8072 padding bytes. A size under 120 would wrap the unsigned subtraction.
  head.append(size - head.size() - 4, 'p');
  head += "\r\n\r\n";
  return head;
}

TEST(CallbackRequest, TheSizeLimitCountsEveryByteRead) {
  // Exactly 8192 bytes is still accepted; the limit is inclusive.
  PieceStream at_limit{.bytes = request_of_size(8192)};
  EXPECT_EQ(serve(at_limit).page, desktop_auth::SIGNED_IN_PAGE);

  PieceStream headers_of_9000{.bytes = request_of_size(9000)};
  EXPECT_EQ(serve(headers_of_9000).page, desktop_auth::TOO_LARGE_PAGE);

  // The head ends in the piece that crosses the limit: still too large.
  PieceStream ends_past_limit{.bytes = request_of_size(8194)};
  // The first 8192 bytes hold only the header's own line end. The two bytes that complete the
  // blank line lie past the limit.
  EXPECT_EQ(serve(ends_past_limit).page, desktop_auth::TOO_LARGE_PAGE);

  // Bytes that arrive with the head count towards the limit and the UTF-8 check.
  // Here the head alone (8180 bytes) would pass, but its last piece brings body bytes past the limit.
  std::vector<std::size_t> short_eighth_read(7, 1024);
  // Seven reads of 1024 and one of 1000 give 8168 bytes, 12 short of the head's end, so a ninth
  // read is needed. With 1024 in the eighth read, the total would stop at exactly 8192 with the
  // head complete, and the limit would not be crossed.
  short_eighth_read.insert(short_eighth_read.end(), {1000, 1024});
  PieceStream head_then_body{.bytes = request_of_size(8180), .piece_sizes = short_eighth_read};
  EXPECT_EQ(serve(head_then_body).page, desktop_auth::SIGNED_IN_PAGE);
  PieceStream with_body{.bytes = request_of_size(8180) + std::string(1000, 'b'),
                        .piece_sizes = short_eighth_read};
  // The ninth read can bring the last 12 head bytes and 1000 body bytes, for a total of 9180.
  EXPECT_EQ(serve(with_body).page, desktop_auth::TOO_LARGE_PAGE);
  PieceStream bad_body{.bytes = callback(GOOD_QUERY) + "\xff"};
  EXPECT_EQ(serve(bad_body).page, desktop_auth::INVALID_REQUEST_PAGE);
}

TEST(CallbackRequest, ReadingStopsAtTheEndOfTheHeadOrOfTheStream) {
  // One byte per read: the head's end is found across pieces, and nothing after it is read.
  PieceStream bytewise{.bytes = callback(GOOD_QUERY) + "ignored", .piece_sizes = {1}};
  EXPECT_EQ(serve(bytewise).params, (CallbackParams{.code = "the-code", .state = std::string(STATE)}));
  // Only the 124 bytes of the request were taken; the 7 that follow stay in the stream.
  EXPECT_EQ(bytewise.offered, callback(GOOD_QUERY).size());

  // The stream ends before a blank line: what was read is answered.
  PieceStream no_blank_line{.bytes = "GET " + std::string(PATH) + "?" + GOOD_QUERY + " HTTP/1.1\r\n"};
  EXPECT_EQ(serve(no_blank_line).page, desktop_auth::SIGNED_IN_PAGE);

  // A read error (a time-out included) before the head ended: invalid, whatever was read.
  PieceStream fails{.bytes = "GET " + std::string(PATH) + "?" + GOOD_QUERY, .fail_at_end = true};
  EXPECT_EQ(serve(fails).page, desktop_auth::INVALID_REQUEST_PAGE);
  PieceStream silent{.bytes = "", .fail_at_end = true};
  EXPECT_EQ(serve(silent).page, desktop_auth::INVALID_REQUEST_PAGE);
}

TEST(HtmlEscape, EscapesTheFiveCharactersAmpersandFirst) {
  EXPECT_EQ(desktop_auth::html_escape(R"(<a href="x">Tom & Jerry's</a>)"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
  // Text that is already escaped is escaped again; existing references are not recognised.
  EXPECT_EQ(desktop_auth::html_escape("&amp; &#39;"), "&amp;amp; &amp;#39;");
  EXPECT_EQ(desktop_auth::html_escape("plain — text"), "plain — text");
}

struct ParsedResponse {
  std::string status_line;
  std::vector<std::string> headers;
  std::string body;
};

// Splits at the first blank line, so blank lines within the body stay in the body. The parts are
// copied out, so the result does not depend on the response staying alive.
ParsedResponse parse_response(const std::string& response) {
  ParsedResponse out;
  const auto head_end = response.find("\r\n\r\n");
  EXPECT_NE(head_end, std::string::npos);
  out.body = response.substr(head_end + 4);
  std::string_view head(response.data(), head_end);
  for (bool first = true;; first = false) {
    // The head was cut before its final line end, so the last line finds no match: substr then
    // takes the rest, and the loop breaks before remove_prefix could use npos.
    const auto end = head.find("\r\n");
    const std::string line(head.substr(0, end));
    // The cast to void gives both branches the same type, since push_back returns nothing.
    first ? void(out.status_line = line) : out.headers.push_back(line);
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 2);
  }
  return out;
}

TEST(ResultPage, EveryResponseIsCompleteAndSaysWhatItIs) {
  // The list is kept by hand; a new page is covered only once it is added here.
  const ResultPage pages[] = {desktop_auth::SIGNED_IN_PAGE, desktop_auth::STATE_MISMATCH_PAGE,
                              desktop_auth::INVALID_REQUEST_PAGE, desktop_auth::NOT_FOUND_PAGE,
                              desktop_auth::TOO_LARGE_PAGE};
  for (const auto& page : pages) {
    const auto response =
        parse_response(desktop_auth::render_html_response(page.status, page.title, page.message));
    EXPECT_EQ(response.status_line, "HTTP/1.1 " + std::string(page.status));
    // Comparing the whole list fixes the order of the headers and rules out extra ones. The length
    // is in bytes, so a multi-byte character counts more than once.
    EXPECT_EQ(response.headers,
              (std::vector<std::string>{"Content-Type: text/html; charset=utf-8",
                                        "Content-Length: " + std::to_string(response.body.size()),
                                        "Connection: close"}))
        << page.status;
    EXPECT_EQ(response.body, desktop_auth::render_result_page(page.status, page.title, page.message));

    const std::string& html = response.body;
    // The expected look follows from the status alone: a leading 2 means the success variant.
    const bool success = page.status.starts_with('2');
    EXPECT_TRUE(html.starts_with("<!doctype html>\n<html lang=\"en\">")) << page.status;
    const std::string title = desktop_auth::html_escape(page.title);
    EXPECT_THAT(html, HasSubstr("<title>" + title + "</title>"));
    EXPECT_THAT(html, HasSubstr("<h1>" + title + "</h1>"));
    EXPECT_THAT(html, HasSubstr("<p class=\"message\">" + desktop_auth::html_escape(page.message) + "</p>"));
    EXPECT_THAT(html, HasSubstr(success ? "<body class=\"success\">" : "<body class=\"error\">"));
    EXPECT_THAT(html, HasSubstr(success ? "Signed in</span>" : "Sign-in failed</span>"));
    EXPECT_THAT(html, HasSubstr("<p class=\"hint\">You can close this tab and return to the Trovena desktop "
                                "app.</p>\n</main>"));
    EXPECT_THAT(html, HasSubstr("<main role=\"status\" aria-live=\"polite\">\n<svg class=\"logomark\""));
  }
}

TEST(ResultPage, TheSuccessTitleShowsItsApostropheAsACharacterReference) {
  const auto& page = desktop_auth::SIGNED_IN_PAGE;
  const auto html = desktop_auth::render_result_page(page.status, page.title, page.message);
  EXPECT_THAT(html, HasSubstr("<title>You&#39;re signed in to Trovena</title>"));
  EXPECT_THAT(html, HasSubstr("<h1>You&#39;re signed in to Trovena</h1>"));
  // Searches the whole page, so an unescaped copy of the title anywhere else would fail too.
  EXPECT_THAT(html, Not(HasSubstr("You're")));
}

}  // namespace
