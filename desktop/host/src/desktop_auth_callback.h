#pragma once
// The loopback callback server's request handling, as pure functions: the bytes a browser sent in,
// the answer (a result page, and the callback's parameters when it is accepted) out. The socket loop
// in desktop_auth_listener.cpp is a thin seam around them.
//
// This header and desktop_auth_callback.cpp stay free of <expected> (and so of the URL parser's
// header): the fuzzer builds them with clang, whose C++23 mode cannot compile libstdc++ 12's
// <expected>. The URL step lives in desktop_auth_target.cpp, built with the rest of the host.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace desktop_auth {

inline constexpr std::size_t CALLBACK_READ_PIECE = 1024;     // bytes per read
inline constexpr std::size_t CALLBACK_REQUEST_LIMIT = 8192;  // the largest request accepted, in all
inline constexpr std::string_view CALLBACK_BASE_URL = "http://127.0.0.1";

// The code and state of the accepted callback request; neither is empty.
struct CallbackParams {
  std::string code;
  std::string state;

  bool operator==(const CallbackParams&) const = default;
};

// One result page: the status line's text, the title and the message (unescaped).
struct ResultPage {
  std::string_view status;
  std::string_view title;
  std::string_view message;

  bool operator==(const ResultPage&) const = default;
};

inline constexpr ResultPage SIGNED_IN_PAGE{"200 OK", "You're signed in to Trovena",
                                           "Return to the desktop app to keep going."};
inline constexpr ResultPage STATE_MISMATCH_PAGE{
    "400 Bad Request", "Sign-in failed", "The sign-in state did not match. Return to Trovena and try again."};
inline constexpr ResultPage INVALID_REQUEST_PAGE{"400 Bad Request", "Sign-in request was invalid",
                                                 "Return to Trovena and try signing in again."};
inline constexpr ResultPage NOT_FOUND_PAGE{"404 Not Found", "Page not found",
                                           "This local sign-in address was not recognized."};
inline constexpr ResultPage TOO_LARGE_PAGE{"413 Payload Too Large", "Request was too large",
                                           "Return to Trovena and try signing in again."};

// What one connection gets: its page, and the parameters when the callback was accepted (the
// waiting then ends).
struct CallbackAnswer {
  ResultPage page;
  std::optional<CallbackParams> params;
};

// Where reading a request stands after a piece has been appended.
enum class ReadProgress {
  more,       // read again
  complete,   // the head has ended: answer
  too_large,  // more than CALLBACK_REQUEST_LIMIT bytes: the 413 page
};
ReadProgress read_progress(std::string_view received);

// Reads one piece of at most `size` bytes into `buffer`: the count, 0 at the end of the stream, or
// nullopt on a read error (a time-out included).
using ReadPiece = std::function<std::optional<std::size_t>(char* buffer, std::size_t size)>;

// Reads one request piece by piece with `read_piece` and answers it.
CallbackAnswer serve_callback_request(const ReadPiece& read_piece, std::string_view callback_path,
                                      std::string_view expected_state);

// The answer to a request whose reading has ended (its head is complete, or the stream ended).
CallbackAnswer answer_callback_request(std::string_view request, std::string_view callback_path,
                                       std::string_view expected_state);

// The request target resolved against CALLBACK_BASE_URL: the URL's path and its query's
// application/x-www-form-urlencoded pairs (none when there is no query). nullopt when the URL
// does not parse. Defined in desktop_auth_target.cpp.
struct CallbackTarget {
  std::string path;
  std::vector<std::pair<std::string, std::string>> query_pairs;
};
std::optional<CallbackTarget> parse_callback_target(std::string_view target);

// & < > " ' as character references (& first).
std::string html_escape(std::string_view text);

// The result page's HTML document, title and message escaped here.
std::string render_result_page(std::string_view status, std::string_view title, std::string_view message);

// The whole HTTP response that carries the page: status line, Content-Type, Content-Length,
// Connection: close, and the page; nothing else.
std::string render_html_response(std::string_view status, std::string_view title, std::string_view message);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace desktop_auth
