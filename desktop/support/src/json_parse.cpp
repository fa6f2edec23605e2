#include "support/json_parse.h"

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
  explicit MovingBuilder(json& root) : root_(root) {}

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
      container.push_back(std::move(value));
      return &container.back();
    }
    json& slot = container[std::move(key_)];
    slot = std::move(value);
    return &slot;
  }
  bool add(json value) {
    place(std::move(value));
    return true;
  }
  // Pointers stay valid: nothing is added to a container while one of its members is open.
  bool open(json value) {
    open_.push_back(place(std::move(value)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  std::vector<json*> open_;
  std::string key_;
};

}  // namespace

std::optional<json> parse(std::string_view text) {
  json root;
  MovingBuilder builder(root);
  if (!json::sax_parse(text, &builder)) return std::nullopt;
  return root;
}

}  // namespace json_parse
