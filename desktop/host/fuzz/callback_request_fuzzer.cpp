// Feeds arbitrary bytes to the sign-in callback's request handling as a browser's connection would
// deliver them, and checks what every answer must hold. Built by Makefile here, run by
// run-callback-fuzzer.
#include "desktop_auth_callback.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::string_view PATH = "/auth/callback/abcdefghijklmnopqrstuvwxyz012345";
constexpr std::string_view STATE = "0123456789abcdefghijkl";

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "callback fuzzer: %s\n", what);
  std::abort();
}

bool is_result_page(const desktop_auth::ResultPage& page) {
  using namespace desktop_auth;
  for (const auto& known :
       {SIGNED_IN_PAGE, STATE_MISMATCH_PAGE, INVALID_REQUEST_PAGE, NOT_FOUND_PAGE, TOO_LARGE_PAGE}) {
    if (page == known) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte shapes the connection: how many bytes each read gives, and whether the stream
  // ends in a read error (as a time-out does) rather than in its end.
  const std::size_t piece = 1 + (data[0] & 0x7f) * 8u;
  const bool ends_in_error = (data[0] & 0x80) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::size_t offered = 0;
  const desktop_auth::ReadPiece read = [&](char* buffer, std::size_t capacity) -> std::optional<std::size_t> {
    const std::size_t count = std::min({piece, capacity, bytes.size() - offered});
    if (count == 0 && ends_in_error) return std::nullopt;
    std::memcpy(buffer, bytes.data() + offered, count);
    offered += count;
    return count;
  };
  const auto answer = desktop_auth::serve_callback_request(read, PATH, STATE);

  check(is_result_page(answer.page), "an answer outside the five result pages");
  check(offered <= desktop_auth::CALLBACK_REQUEST_LIMIT + desktop_auth::CALLBACK_READ_PIECE,
        "reading went on past the limit");
  if (answer.params) {
    check(answer.page == desktop_auth::SIGNED_IN_PAGE, "parameters without the success page");
    check(answer.params->state == STATE, "accepted a different state");
    check(!answer.params->code.empty(), "accepted an empty code");
  } else {
    check(answer.page != desktop_auth::SIGNED_IN_PAGE, "the success page without parameters");
  }

  const std::string response =
      desktop_auth::render_html_response(answer.page.status, answer.page.title, answer.page.message);
  const std::size_t head_end = response.find("\r\n\r\n");
  check(head_end != std::string::npos, "a response without the end of its head");
  const std::string length_header =
      "\r\nContent-Length: " + std::to_string(response.size() - head_end - 4) + "\r\n";
  check(response.find(length_header) < head_end, "a Content-Length that is not the page's length");
  return 0;
}
