#pragma once
// Puts back together a bridge message whose long strings the page sent apart, so that no single
// message holds up the page or the main loop (an upload's base64 is tens of megabytes). The page
// sends the slices of each long string in order, then the message itself with null in each string's
// place and the strings' paths. One sequence at a time per page: anything out of order, cut off or
// malformed is refused and what was held is freed.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class MessageSlices {
 public:
  // The next slice of string `part` of `sequence`. Part 0's first slice opens the sequence and
  // drops one left open (a page that was cut off); `length` is the part's expected size in bytes.
  std::expected<void, std::string> add(std::int64_t sequence, std::int64_t part, std::string_view text,
                                       std::size_t length);

  // The message of `sequence`: `message` is its JSON text, `paths` the JSON array of each part's
  // path (object keys and array indices from the message's root), in the parts' order. Ends the
  // sequence, whatever the outcome.
  std::expected<nlohmann::json, std::string> finish(std::int64_t sequence, std::string_view message,
                                                    std::string_view paths);
  // The same, and the members the message's text gave more than once (see json_parse::parse).
  std::expected<nlohmann::json, std::string> finish(std::int64_t sequence, std::string_view message,
                                                    std::string_view paths,
                                                    std::vector<nlohmann::json::json_pointer>& repeated);

  // Forgets the open sequence (the page went away).
  void drop();

  // Bytes held for the open sequence.
  std::size_t held() const;

 private:
  std::expected<void, std::string> refuse(std::string why);

  bool open_ = false;
  std::int64_t sequence_ = 0;
  std::vector<std::string> parts_;
};

}  // namespace shell
