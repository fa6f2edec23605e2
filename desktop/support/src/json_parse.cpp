#include "support/json_parse.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace json_parse {
namespace {

using nlohmann::json;

// Builds the value as nlohmann's own DOM parser does (the last of duplicate keys wins), but takes
// strings by move. A key is always followed by its value, so one pending key is enough.
class MovingBuilder {
 public:
  explicit MovingBuilder(json& root, std::vector<json::json_pointer>* repeated = nullptr)
      : root_(root), repeated_(repeated) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(json::number_integer_t value) { return add(value); }
  bool number_unsigned(json::number_unsigned_t value) { return add(value); }
  bool number_float(json::number_float_t value, const std::string&) { return add(value); }
  bool string(std::string& value) { return add(std::move(value)); }
  bool binary(json::binary_t& value) { return add(json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool key(std::string& key) {
    key_ = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      if (repeated_) open_tokens_.back() = std::to_string(container.size());
      container.push_back(std::move(value));
      return &container.back();
    }
    if (repeated_) {
      open_tokens_.back() = key_;
      if (container.contains(key_)) note_repeated();
    }
    json& slot = container[std::move(key_)];
    slot = std::move(value);
    return &slot;
  }
  // The pointer of the member being placed: the tokens of the open containers, then its key.
  void note_repeated() {
    json::json_pointer at;
    for (const auto& token : open_tokens_) at /= token;
    if (std::find(repeated_->begin(), repeated_->end(), at) == repeated_->end())
      repeated_->push_back(std::move(at));
  }
  bool add(json value) {
    place(std::move(value));
    return true;
  }
  // Pointers stay valid: nothing is added to a container while one of its members is open.
  bool open(json value) {
    open_.push_back(place(std::move(value)));
    if (repeated_) open_tokens_.emplace_back();
    return true;
  }
  bool close() {
    open_.pop_back();
    if (repeated_) open_tokens_.pop_back();
    return true;
  }

  json& root_;
  std::vector<json*> open_;
  std::string key_;
  std::vector<json::json_pointer>* repeated_;
  // Only when repeats are wanted: for each open container the token of the member placed in it last;
  // the container's own place is given by the tokens before it.
  std::vector<std::string> open_tokens_;
};

}  // namespace

std::optional<std::size_t> nul_byte(std::string_view text) {
  const auto at = text.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

std::optional<json> parse(std::string_view text) {
  if (nul_byte(text)) return std::nullopt;
  json root;
  MovingBuilder builder(root);
  if (!json::sax_parse(text, &builder)) return std::nullopt;
  return root;
}

std::optional<json> parse(std::string_view text, std::vector<json::json_pointer>& repeated) {
  if (nul_byte(text)) return std::nullopt;
  json root;
  std::vector<json::json_pointer> found;
  MovingBuilder builder(root, &found);
  if (!json::sax_parse(text, &builder)) return std::nullopt;
  repeated = std::move(found);
  return root;
}

std::expected<json, std::string> parse_or_message(std::string_view text) {
  if (const auto nul = nul_byte(text)) {
    // Placed as nlohmann places a fault: the line, and the bytes read on it, the NUL included.
    const std::string_view before = text.substr(0, *nul);
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    const auto newline = before.rfind('\n');
    const auto column = (newline == std::string_view::npos ? *nul : *nul - newline - 1) + 1;
    return std::unexpected("parse error at line " + std::to_string(line) + ", column " +
                           std::to_string(column) + ": " + std::string(NUL_BYTE_MESSAGE));
  }
  try {
    return json::parse(text);
  } catch (const json::parse_error& error) {
    std::string_view message = error.what();
    if (message.starts_with('[')) {
      const auto end = message.find("] ");
      if (end != std::string_view::npos) message.remove_prefix(end + 2);
    }
    return std::unexpected(std::string(message));
  }
}

}  // namespace json_parse
