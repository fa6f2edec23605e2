#pragma once
// The updater's HTTP transfers: one blocking libcurl GET per call, for the blocking pool.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell::updater::http {

struct Limits {
  long connect_timeout_seconds = 30;
  long total_timeout_seconds = 0;  // 0: none; a stalled transfer still ends through the speed limit
  long stall_seconds = 60;         // the transfer fails when nothing arrives for this long
  std::uint64_t max_bytes = 0;     // 0: none; a larger body is refused from its Content-Length or as it comes
};

// Receives the body piece by piece as it arrives, with the announced Content-Length if any; an error
// ends the transfer with it.
using ChunkHandler = std::function<std::expected<void, std::string>(
    std::string_view chunk, std::optional<std::uint64_t> content_length)>;

// "64 KiB", "512 MiB" or "1000 bytes".
std::string size_text(std::uint64_t bytes);

// GETs `url` (http or https, at most 10 redirects). A status other than 2xx is an error naming it, and
// so is a body above `limits.max_bytes`: "the response is larger than {size}".
std::expected<void, std::string> get(const std::string& url, const ChunkHandler& on_chunk,
                                     const Limits& limits);

}  // namespace shell::updater::http
