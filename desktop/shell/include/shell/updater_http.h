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
};

// Receives the body piece by piece as it arrives, with the announced Content-Length if any.
using ChunkHandler = std::function<void(std::string_view chunk, std::optional<std::uint64_t> content_length)>;

// GETs `url` (http or https, at most 10 redirects). A status other than 2xx is an error naming it.
std::expected<void, std::string> get(const std::string& url, const ChunkHandler& on_chunk,
                                     const Limits& limits);

}  // namespace shell::updater::http
