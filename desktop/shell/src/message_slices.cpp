/*
 * Collects long strings that arrive in slices and puts them into the JSON message they belong to.
 * add gathers the slices of one sequence into numbered parts; finish parses the message and a list
 * of paths, one per part, and moves each part to the null its path names. Only one sequence is
 * held at a time, and a refused slice or a call to finish clears it.
 */
#include "shell/message_slices.h"

#include <support/json_parse.h>

#include <algorithm>
#include <utility>

namespace shell {
namespace {

using nlohmann::json;

// A part's size as the page announces it is only a hint for one allocation; beyond this it grows.
constexpr std::size_t RESERVE_LIMIT = std::size_t{256} << 20;

// The null that `path` names inside `root`.
std::expected<json*, std::string> place_of(json& root, const json& path) {
  if (!path.is_array()) return std::unexpected("a path is not an array");
  json* at = &root;
  // The path `["args", 0]` leads to the first element of member `args`; an empty path names the
  // root itself.
  for (const json& step : path) {
    if (step.is_string() && at->is_object()) {
      auto member = at->find(step.get_ref<const std::string&>());
      if (member == at->end()) return std::unexpected("a path names a missing member");
      at = &*member;
    } else if (step.is_number_unsigned() && at->is_array()) {
      auto index = step.get<std::uint64_t>();
      // Compared in 64 bits before the cast, so a large index cannot wrap into range.
      if (index >= at->size()) return std::unexpected("a path names a missing element");
      at = &(*at)[static_cast<std::size_t>(index)];
    } else {
      return std::unexpected("a path does not follow the message");
    }
  }
  // Since a filled place is a string, this also refuses two paths that name the same place.
  if (!at->is_null()) return std::unexpected("a path names a place that is not empty");
  return at;
}

}  // namespace

std::expected<void, std::string> MessageSlices::refuse(std::string why) {
  drop();
  return std::unexpected(std::move(why));
}

// A part may arrive in many slices, but the parts must come in order: with parts 0 and 1 held,
// only 1 (append) or 2 (start the next) is accepted.
std::expected<void, std::string> MessageSlices::add(std::int64_t sequence, std::int64_t part,
                                                    std::string_view text, std::size_t length) {
  if (!open_ || sequence != sequence_) {
    // A new sequence replaces an unfinished one without an error.
    drop();
    if (part != 0) return refuse("a sequence must begin with its first part");
    open_ = true;
    sequence_ = sequence;
  }
  const auto parts = static_cast<std::int64_t>(parts_.size());
  if (part == parts) {
    parts_.emplace_back().reserve(std::min(length, RESERVE_LIMIT));
  } else if (part != parts - 1) {
    return refuse("a slice is out of order");
  }
  parts_.back().append(text);
  return {};
}

std::expected<json, std::string> MessageSlices::finish(std::int64_t sequence, std::string_view message,
                                                       std::string_view paths) {
  // For callers with no use for the pointers the parser puts in `repeated`.
  std::vector<json::json_pointer> repeated;
  return finish(sequence, message, paths, repeated);
}

std::expected<json, std::string> MessageSlices::finish(std::int64_t sequence, std::string_view message,
                                                       std::string_view paths,
                                                       std::vector<json::json_pointer>& repeated) {
  repeated.clear();
  const bool mine = open_ && sequence == sequence_;
  // The parts are moved out and the state is cleared before the first check, so every return
  // leaves the object ready for a new sequence.
  std::vector<std::string> parts = std::exchange(parts_, {});
  drop();
  if (!mine) return std::unexpected("no such sequence is open");
  auto places = json_parse::parse(paths);
  if (!places || !places->is_array()) return std::unexpected("the paths are not a JSON array");
  // Must precede the loop, which indexes the paths by part number.
  if (places->size() != parts.size()) return std::unexpected("the paths do not match the parts");
  auto value = json_parse::parse(message, repeated);
  if (!value) return std::unexpected("the message is not JSON");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto place = place_of(*value, (*places)[i]);
    if (!place) return std::unexpected(std::move(place.error()));
    **place = std::move(parts[i]);
  }
  return std::move(*value);
}

void MessageSlices::drop() {
  open_ = false;
  sequence_ = 0;
  // Swapping with an empty vector gives the memory back, where clear() would keep the vector's
  // capacity.
  std::vector<std::string>().swap(parts_);
}

// Counts capacity, so space reserved but not yet filled is included.
std::size_t MessageSlices::held() const {
  std::size_t bytes = 0;
  for (const auto& part : parts_) bytes += part.capacity();
  return bytes;
}

}  // namespace shell
