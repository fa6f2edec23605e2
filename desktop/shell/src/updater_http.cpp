/*
 * Runs one blocking HTTP GET with libcurl and hands the body to the caller's handler piece by
 * piece. curl calls on_body from within curl_easy_perform; on_body enforces the size limit and
 * stops when the handler returns an error. It leaves the reason in the Transfer, which lives on
 * the stack of get, and get looks there before it reads curl's own result.
 */
#include "shell/updater_http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace shell::updater::http {
namespace {

// curl's global set-up has to be done before the first handle is made; call_once makes threads
// that arrive together wait for it.
void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A max_bytes of 0 means no limit. Otherwise received never passes max_bytes, which the
// subtraction in on_body relies on.
struct Transfer {
  CURL* curl = nullptr;
  const ChunkHandler* on_chunk = nullptr;
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;
  std::string failure{};  // why the transfer was ended here
};

std::string too_large(std::uint64_t max_bytes) {
  return "the response is larger than " + size_text(max_bytes);
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  // Stays negative when the server announces no length; the handler then gets an empty optional.
  curl_off_t announced = -1;
  curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  std::optional<std::uint64_t> content_length;
  if (announced >= 0) content_length = static_cast<std::uint64_t>(announced);
  // Compares with the room left instead of adding, so the sum can't overflow. With a limit of 100
  // and 90 received, a piece of 10 still fits and one of 11 is refused before the handler sees it.
  if (transfer.max_bytes > 0 && ((content_length && *content_length > transfer.max_bytes) ||
                                 length > transfer.max_bytes - transfer.received)) {
    transfer.failure = too_large(transfer.max_bytes);
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.received += length;
  if (auto taken = (*transfer.on_chunk)(std::string_view(data, length), content_length); !taken) {
    transfer.failure = taken.error();
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

}  // namespace

// Uses a larger unit only when it divides evenly, so no size is rounded: 1572864 gives "1536 KiB"
// and 1500 gives "1500 bytes".
std::string size_text(std::uint64_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::expected<void, std::string> get(const std::string& url, const ChunkHandler& on_chunk,
                                     const Limits& limits) {
  ensure_curl_initialised();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected("the HTTP client could not be created");

  Transfer transfer{.curl = curl.get(), .on_chunk = &on_chunk, .max_bytes = limits.max_bytes};
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Keeps curl from using signals for its timeouts, which a program with several threads can't
  // have.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connect_timeout_seconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.total_timeout_seconds);
  // Together with the next option this ends a transfer that stays below one byte a second for
  // stall_seconds. A slow one that keeps moving is bound only by the total timeout.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  // Refused from the announced length, before any of the body.
  if (limits.max_bytes > 0)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  CURLcode code = curl_easy_perform(c);
  // Comes first because curl reports a stop by on_body only as a general write error.
  if (!transfer.failure.empty()) return std::unexpected(transfer.failure);
  if (code == CURLE_FILESIZE_EXCEEDED) return std::unexpected(too_large(limits.max_bytes));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // FAILONERROR covers statuses from 400 up; the second half catches others outside 200 to 299
  // that curl counts as a success, such as 304.
  if (code == CURLE_HTTP_RETURNED_ERROR || (code == CURLE_OK && (status < 200 || status > 299))) {
    return std::unexpected("the server answered with HTTP status " + std::to_string(status));
  }
  if (code != CURLE_OK)
    return std::unexpected(error[0] != '\0' ? std::string(error) : curl_easy_strerror(code));
  return {};
}

}  // namespace shell::updater::http
