/*
 * Turns JSON text into an nlohmann value plus a parallel tree of byte offsets, so that a reading
 * error found long after parsing can still name its line and column. parse() copies the text into
 * a Source and runs the SAX parser over a counting iterator; Builder receives the events and fills
 * both trees in step. A Value is a cursor of raw pointers into the two trees, and the readers and
 * Record turn a mismatch under it into an Error. Repeated makes a sparse tree for a value that was
 * parsed elsewhere, carrying repeated keys but no positions. A Value must not outlive the
 * Document, or the Repeated and its JSON value, that it came from.
 */
#include "support/json_reader.h"

#include "support/json_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace json_reader {

namespace detail {

// Where a value stood in the text, mirroring the parsed value's shape.
struct Node {
  std::size_t end = 0;  // offset just after the value's last byte
  // Matches the array by index, but may be shorter than the array when Repeated built the tree.
  std::vector<Node> items;
  std::map<std::string, Node, std::less<>> members;
  std::vector<std::pair<std::string, std::size_t>> duplicates;  // key, offset just after its repetition
};

// Held through a unique_ptr by Document, so the addresses that Values keep stay the same when the
// Document is moved.
struct Source {
  std::string text;
  nlohmann::json json;
  Node node;

  // Lines count from 1 and columns are bytes, not characters. For "ab\ncd" and offset 4, one
  // newline precedes the offset, so the line is 2 and the column is 4 - 2 - 1 = 1. As offsets
  // point just past a byte, that is the 1-based column of the byte before, here "c". Offsets
  // beyond the text are clamped to its end.
  Position position(std::size_t offset) const {
    offset = std::min(offset, text.size());
    const std::string_view before(text.data(), offset);
    Position at;
    at.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const auto last_newline = before.rfind('\n');
    at.column = last_newline == std::string_view::npos ? offset : offset - last_newline - 1;
    return at;
  }
};

}  // namespace detail

std::string Error::text() const {
  if (!position) return message;
  return message + " at line " + std::to_string(position->line) + " column " +
         std::to_string(position->column);
}

namespace {

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without the cast.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[(c >> 4) & 0xf];
          out += hex[c & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Shortest text that reads back as the same double, never in exponent form, always with a point.
std::string float_text(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  // Large enough for any finite double in fixed form: the longest, tiny negative numbers, need
  // fewer than 330 characters.
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string out = ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
  // A whole number such as 3.0 comes out as "3"; the added ".0" keeps it apart from an integer in
  // messages.
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace

// Scalars are shown with their value, while containers are only named, so a message does not grow
// with the size of an array or object.
std::string describe(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
      return "null";
    case T::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case T::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case T::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case T::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case T::string:
      return "string " + quote(value.get_ref<const std::string&>());
    case T::array:
      return "sequence";
    case T::object:
      return "map";
    case T::binary:
      return "byte array";
    case T::discarded:
      break;
  }
  return "unit value";
}

// ---- Value -----------------------------------------------------------------------------------------

std::optional<Value> Value::member(std::string_view key) const {
  // Empty both for a value that is not an object and for an absent key; a member that is null does
  // exist and is returned.
  if (!json_->is_object()) return std::nullopt;
  const auto it = json_->find(key);
  if (it == json_->end()) return std::nullopt;
  const detail::Node* node = nullptr;
  // The position tree may lack this member even though the JSON has it. The Value is then still
  // returned, but its errors carry no position.
  if (node_) {
    const auto found = node_->members.find(key);
    if (found != node_->members.end()) node = &found->second;
  }
  return Value(&*it, node, node ? source_ : nullptr);
}

// The value must be an array and the index within it, since nlohmann's const operator[] checks
// neither. Just the lookup in the position tree is bounds-checked, because that tree may be
// shorter.
Value Value::item(std::size_t index) const {
  const detail::Node* node = node_ && index < node_->items.size() ? &node_->items[index] : nullptr;
  return Value(&(*json_)[index], node, node ? source_ : nullptr);
}

// Reports a key that was noted as repeated in this object. The position, if there is a source, is
// just after the key's second occurrence, not at its value.
std::optional<Error> Value::duplicate(std::string_view key) const {
  if (!node_) return std::nullopt;
  for (const auto& [name, offset] : node_->duplicates) {
    if (name != key) continue;
    Error error{"duplicate field `" + name + "`", std::nullopt};
    if (source_) error.position = source_->position(offset);
    return error;
  }
  return std::nullopt;
}

Error Value::error(std::string message) const {
  Error out{std::move(message), std::nullopt};
  // A node without a source comes from Repeated, whose offsets mean nothing, so both are needed
  // for a position.
  if (node_ && source_) out.position = source_->position(node_->end);
  return out;
}

// For a value of the wrong JSON type; invalid_value() is for the right type outside the accepted
// range. Reading true as a string gives "invalid type: boolean `true`, expected a string".
Error Value::invalid_type(std::string_view expected) const {
  return error("invalid type: " + describe(*json_) + ", expected " + std::string(expected));
}

Error Value::invalid_value(std::string_view expected) const {
  return error("invalid value: " + describe(*json_) + ", expected " + std::string(expected));
}

// ---- Repeated --------------------------------------------------------------------------------------

namespace {

// The node of the object that `parent` names inside `json`, made along the way; nullptr when the
// pointer does not lead to an object.
detail::Node* object_node(const nlohmann::json& json, detail::Node& root,
                          const nlohmann::json::json_pointer& parent) {
  const nlohmann::json* at = &json;
  detail::Node* node = &root;
  std::vector<std::string> tokens;
  // A JSON pointer is taken apart from its end, so "/a/0" is collected as "0", "a" and walked in
  // reverse.
  for (auto up = parent; !up.empty(); up = up.parent_pointer()) tokens.push_back(up.back());
  for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
    if (at->is_object()) {
      const auto member = at->find(*token);
      if (member == at->end()) return nullptr;
      at = &*member;
      // operator[] creates the missing node, so the position tree grows along this path and
      // nowhere else.
      node = &node->members[*token];
    } else if (at->is_array()) {
      std::size_t index = 0;
      const auto [end, ec] = std::from_chars(token->data(), token->data() + token->size(), index);
      // The whole token has to be a decimal index inside the array; "-" and "1x" lead nowhere.
      if (ec != std::errc() || end != token->data() + token->size() || index >= at->size()) return nullptr;
      at = &(*at)[index];
      // Resizing may move sibling nodes, so a pointer returned by one call must be used before the
      // next call, as the constructor of Repeated does.
      if (node->items.size() <= index) node->items.resize(index + 1);
      node = &node->items[index];
    } else {
      return nullptr;
    }
  }
  return at->is_object() ? node : nullptr;
}

}  // namespace

// Each pointer names a repeated member: "/a/b" notes "b" on the object at "/a". Pointers whose
// parent is not an object in the value are skipped silently. The value is referenced, not copied,
// and has to outlive this object.
Repeated::Repeated(const nlohmann::json& value, std::span<const nlohmann::json::json_pointer> repeated)
    : json_(&value), node_(std::make_unique<detail::Node>()) {
  for (const auto& member : repeated) {
    // The empty pointer means the whole document; it has no last token, and back() would throw.
    if (member.empty()) continue;
    if (auto* object = object_node(value, *node_, member.parent_pointer()))
      object->duplicates.emplace_back(member.back(), 0);
  }
}

// Defaulted here rather than where the class is declared, because unique_ptr needs the complete
// detail::Node to delete it.
Repeated::Repeated(Repeated&&) noexcept = default;
Repeated::~Repeated() = default;

// With no source, the placeholder offsets of 0 are never turned into positions.
Value Repeated::root() const { return Value(json_, node_.get(), nullptr); }

// ---- parsing ---------------------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxDepth = MAX_DEPTH;

// Counts nested containers: a scalar is 0, [] is 1 and [[1],2] is 2. The explicit work list
// replaces recursion, so a very deep value cannot exhaust the call stack while it is being
// measured.
template <class Json>
std::size_t depth_of(const Json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    // The pair is copied because pop_back() destroys the element.
    const auto [json, depth] = pending.back();
    pending.pop_back();
    // Matters for a scalar root; scalar children are not queued at all.
    if (!json->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *json) {
      if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
  }
  return deepest;
}

template <class Json>
std::optional<Error> depth_error(const Json& value) {
  // A depth equal to the limit is accepted, the same bound that Builder::open() applies during
  // parsing.
  if (depth_of(value) <= MAX_DEPTH) return std::nullopt;
  return Error{std::string(RECURSION_LIMIT_MESSAGE), std::nullopt};
}

// Feeds the parser one byte at a time and counts what it has taken, so that every event knows how far
// into the text it stands.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The counter lives outside the iterator because the parser takes iterators by value: whichever
  // copy it advances, Builder sees the count. Advancing two copies over the same bytes would count
  // them twice, so the text is to be read in a single pass.
  CountingIterator(const char* at, std::size_t* consumed) : at_(at), consumed_(consumed) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    auto before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  std::size_t* consumed_;
};

// Builds the value and its position tree from the parser's events. Keys repeated in an object keep
// their last value and are noted for the record reader.
class Builder {
 public:
  // Keeps references to both arguments, so they must outlive the builder. A handler that returns
  // false stops the parser.
  Builder(detail::Source& source, const std::size_t& consumed) : source_(source), consumed_(consumed) {}

  // Literals and strings are recognised by their own last byte, so the count is already their end.
  // Numbers are not, hence number_end() below.
  bool null() { return scalar(nullptr, consumed_); }
  bool boolean(bool value) { return scalar(value, consumed_); }
  bool number_integer(std::int64_t value) { return scalar(value, number_end()); }
  bool number_unsigned(std::uint64_t value) { return scalar(value, number_end()); }
  bool number_float(double value, const std::string&) { return scalar(value, number_end()); }
  bool string(std::string& value) { return scalar(std::move(value), consumed_); }
  bool binary(nlohmann::json::binary_t& value) { return scalar(nlohmann::json::binary(value), consumed_); }

  bool start_object(std::size_t) { return open(nlohmann::json::object()); }
  bool start_array(std::size_t) { return open(nlohmann::json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& key) {
    auto& top = stack_.back();
    // The object already holds this key, so this is a repetition. In {"a":1,"a":2} the second key
    // ends at byte 10, which is noted, and the value 2 then replaces 1. A third occurrence adds no
    // further entry, so the first repetition is the one reported.
    if (top.json->contains(key)) {
      auto& duplicates = top.node->duplicates;
      const bool noted = std::any_of(duplicates.begin(), duplicates.end(),
                                     [&](const auto& entry) { return entry.first == key; });
      if (!noted) duplicates.emplace_back(key, consumed_);
    }
    // Kept until insert() uses it for the value that follows. A nested object may overwrite it
    // freely, as its own slot has been made by then.
    key_ = std::move(key);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    fail(strip_prefix(error.what()), consumed_);
    return false;
  }

  std::optional<Error>& error() { return error_; }

 private:
  // An open container, in both trees at once.
  struct Frame {
    nlohmann::json* json;
    detail::Node* node;
  };

  // The parser has read one byte past a number (unless the text ended right after it).
  std::size_t number_end() const {
    // Keeps the index below inside the text.
    if (consumed_ == 0 || consumed_ > source_.text.size()) return consumed_;
    const char last = source_.text[consumed_ - 1];
    // In "[12]" the parser has taken 4 bytes and the last is "]", so the number ends at 3. In a
    // bare "12" the last byte is a digit and the count of 2 stands. In valid JSON none of these
    // characters can directly follow a complete number.
    const bool part_of_number = (last >= '0' && last <= '9') || last == '.' || last == 'e' || last == 'E' ||
                                last == '+' || last == '-';
    return part_of_number ? consumed_ : consumed_ - 1;
  }

  // Adds a value where the parser stands; only the innermost open container receives values, so the
  // pointers on the stack stay valid.
  Frame insert(nlohmann::json value) {
    // With no container open, this is the root value.
    if (stack_.empty()) {
      source_.json = std::move(value);
      return {&source_.json, &source_.node};
    }
    auto& top = stack_.back();
    if (top.json->is_array()) {
      // Growing the array may move its earlier elements, but those are closed and no frame points
      // to them any more.
      top.json->push_back(std::move(value));
      top.node->items.emplace_back();
      return {&top.json->back(), &top.node->items.back()};
    }
    auto& slot = (*top.json)[key_];
    slot = std::move(value);
    auto& node = top.node->members[key_];
    // A repeated key finds the node of its earlier value here; without the reset, that value's
    // children and duplicates would linger under the new one.
    node = detail::Node{};
    return {&slot, &node};
  }

  bool scalar(nlohmann::json value, std::size_t end) {
    insert(std::move(value)).node->end = end;
    return true;
  }

  bool open(nlohmann::json container) {
    // Checked before the push, so exactly kMaxDepth containers may be open at once, and text
    // nested deeper is refused before more of it is built.
    if (stack_.size() >= kMaxDepth) {
      fail(std::string(RECURSION_LIMIT_MESSAGE), consumed_);
      return false;
    }
    stack_.push_back(insert(std::move(container)));
    return true;
  }

  bool close() {
    // The closing bracket is a single byte that has just been taken, so the count is the
    // container's end.
    stack_.back().node->end = consumed_;
    stack_.pop_back();
    return true;
  }

  void fail(std::string message, std::size_t offset) {
    error_ = Error{std::move(message), source_.position(offset)};
  }

  // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error …" → "syntax error …";
  // the position is given in our own form.
  static std::string strip_prefix(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
      const auto bracket = what.find("] ");
      if (bracket != std::string_view::npos) what.remove_prefix(bracket + 2);
    }
    if (what.starts_with("parse error")) {
      // The first ": " follows the parser's own line and column, so what stays is the description.
      const auto colon = what.find(": ");
      if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
    }
    // "; last read: '…'" quotes raw bytes of the text (invalid UTF-8 among them) and says nothing the
    // position does not.
    std::string out(what);
    static constexpr std::string_view kLastRead = "; last read: '";
    if (const auto at = out.find(kLastRead); at != std::string::npos) {
      // Cuts up to and including the closing quote but leaves the "; " after it, so "invalid
      // literal; last read: 'x'; expected '['" becomes "invalid literal; expected '['". With
      // nothing after the quote, the rest of the message goes.
      const auto close = out.find("'; ", at + kLastRead.size());
      out.erase(at, close == std::string::npos ? std::string::npos : close + 1 - at);
    }
    return out;
  }

  detail::Source& source_;
  const std::size_t& consumed_;
  std::vector<Frame> stack_;
  std::string key_;
  std::optional<Error> error_;
};

}  // namespace

std::size_t nesting_depth(const nlohmann::json& value) { return depth_of(value); }
std::optional<Error> check_depth(const nlohmann::json& value) { return depth_error(value); }
std::optional<Error> check_depth(const nlohmann::ordered_json& value) { return depth_error(value); }

// The special members are defined here because detail::Source is complete only in this file.
Document::Document() : source_(std::make_unique<detail::Source>()) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

const nlohmann::json& Document::json() const { return source_->json; }

Value Document::root() const { return Value(&source_->json, &source_->node, source_.get()); }

Result<Document> parse(std::string_view text) {
  Document document;
  auto& source = *document.source_;
  // Copied first, since every error position below is computed from source.text. The caller's text
  // need not outlive the call.
  source.text.assign(text);
  // nlohmann's parser would stop at a NUL as at the end of the text and take what came before.
  if (const auto nul = json_parse::nul_byte(text)) {
    // One past the NUL, in line with the other offsets, which point just after a byte.
    return std::unexpected(Error{std::string(json_parse::NUL_BYTE_MESSAGE), source.position(*nul + 1)});
  }
  std::size_t consumed = 0;
  Builder builder(source, consumed);
  const char* begin = source.text.data();
  const CountingIterator first(begin, &consumed);
  // Marks the end and is not advanced, so sharing the counter does not disturb it.
  const CountingIterator last(begin + source.text.size(), &consumed);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(first, last, &builder);
  } catch (const std::exception& e) {
    // Exceptions thrown while parsing become ordinary errors at the point reached, so callers have
    // one failure path.
    builder.error() = Error{e.what(), source.position(consumed)};
  }
  if (!ok || builder.error()) {
    // Covers a parser that stops without having reported why.
    if (!builder.error()) builder.error() = Error{"invalid JSON", source.position(consumed)};
    return std::unexpected(std::move(*builder.error()));
  }
  return document;
}

// ---- built-in readers ------------------------------------------------------------------------------

namespace detail {

// The readers do not convert between types: the number 1 is not accepted as a string or a boolean.
Result<std::string> read_string(Value value) {
  if (!value.json().is_string()) return std::unexpected(value.invalid_type("a string"));
  return value.json().get<std::string>();
}

Result<bool> read_bool(Value value) {
  if (!value.json().is_boolean()) return std::unexpected(value.invalid_type("a boolean"));
  return value.json().get<bool>();
}

Result<std::int64_t> read_signed(Value value, std::int64_t min, std::int64_t max, std::string_view expected) {
  const auto& json = value.json();
  // Has to come first, because is_number_integer() is also true for unsigned numbers, and one
  // above the int64 range would wrap to a negative value in the branch below.
  if (json.is_number_unsigned()) {
    const auto n = json.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(max)) return std::unexpected(value.invalid_value(expected));
    return static_cast<std::int64_t>(n);
  }
  if (json.is_number_integer()) {
    const auto n = json.get<std::int64_t>();
    if (n < min || n > max) return std::unexpected(value.invalid_value(expected));
    return n;
  }
  return std::unexpected(value.invalid_type(expected));
}

Result<std::uint64_t> read_unsigned(Value value, std::uint64_t max, std::string_view expected) {
  const auto& json = value.json();
  if (json.is_number_unsigned()) {
    const auto n = json.get<std::uint64_t>();
    if (n > max) return std::unexpected(value.invalid_value(expected));
    return n;
  }
  if (json.is_number_integer()) {
    const auto n = json.get<std::int64_t>();
    // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
    if (n < 0 || static_cast<std::uint64_t>(n) > max) return std::unexpected(value.invalid_value(expected));
    return static_cast<std::uint64_t>(n);
  }
  return std::unexpected(value.invalid_type(expected));
}

Result<double> read_double(Value value, std::string_view expected) {
  // Integers are accepted too and converted; beyond 2^53 they may be rounded.
  if (!value.json().is_number()) return std::unexpected(value.invalid_type(expected));
  return value.json().get<double>();
}

// Returns the error, so an empty result means that the value is an array.
std::optional<Error> check_array(Value value) {
  if (value.json().is_array()) return std::nullopt;
  return value.invalid_type("a sequence");
}

std::optional<Error> check_object(Value value) {
  if (value.json().is_object()) return std::nullopt;
  return value.invalid_type("a map");
}

}  // namespace detail

// ---- Record ----------------------------------------------------------------------------------------

Record::Record(Value value, std::string_view expected) : value_(value) {
  // A constructor cannot return the error, so it is stored, and take() then yields nothing.
  if (!value.json().is_object()) error_ = value.invalid_type(expected);
}

// Nothing is returned both for an absent key and after a failure; error_ tells them apart. The
// first error sticks, so a run of takes can be checked once at the end. Repetition is looked up
// for the requested key alone, so a repeated key that nobody takes goes unreported.
std::optional<Value> Record::take(std::string_view key) {
  if (error_) return std::nullopt;
  if (auto duplicate = value_.duplicate(key)) {
    error_ = std::move(*duplicate);
    return std::nullopt;
  }
  return value_.member(key);
}

}  // namespace json_reader
