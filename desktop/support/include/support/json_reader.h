#pragma once
// Typed reading of JSON values into plain records, with the reader's messages the web UI sees:
//   "invalid type: {found}, expected {expected}"   found: integer `5`, string "x", null, boolean `true`,
//                                                   floating point `1.5`, sequence, map
//   "invalid value: integer `{}`, expected {}"     an integer outside the target type's range (i64, u16, …)
//   "missing field `{}`", "duplicate field `{}`"   records only; inside maps the last value wins
// Text parsed by json_reader (from_text, parse) remembers where each value stood, so its errors end
// in " at line {} column {}". Keys a record does not read are ignored.
//
// Reading a record — write one function next to the record, found by argument-dependent lookup:
//
//   struct DesktopLabelPrintRequest { std::string printer_external_id; std::optional<std::int64_t> copies; };
//
//   json_reader::Result<DesktopLabelPrintRequest> read_json(json_reader::Value value,
//                                                           json_reader::Tag<DesktopLabelPrintRequest>) {
//     json_reader::Record record(value, "struct DesktopLabelPrintRequest");
//     DesktopLabelPrintRequest out;
//     record.required("printer_external_id", out.printer_external_id);
//     record.optional("copies", out.copies);   // absent: left as is; std::optional also takes null
//     return record.finish(std::move(out));
//   }
//
//   // A command argument (no positions):  "missing field `printer_external_id`"
//   std::expected<DesktopLabelPrintRequest, std::string> r =
//   json_reader::from_json<DesktopLabelPrintRequest>(j);
//   // A whole file:                       "invalid type: null, expected a string at line 3 column 20"
//   auto c = json_reader::from_text<DesktopConfig>(text);
//
// Built-in readers: std::string ("a string"), bool ("a boolean"), every integer type (i8…i64, u8…u64;
// floating-point values are of the wrong kind), double and float ("f64"/"f32"; integers accepted),
// nlohmann::json (any value, as parsed), std::optional<T> (null → nullopt), std::vector<T> ("a sequence"),
// std::map<std::string, T> ("a map").
#include <nlohmann/json.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace json_reader {

struct Position {
  std::size_t line = 1;    // 1-based
  std::size_t column = 0;  // bytes read on that line; 0 before its first byte
  bool operator==(const Position&) const = default;
};

struct Error {
  std::string message;
  std::optional<Position> position;  // known when the value came from text parsed here

  // The message, followed by " at line {} column {}" when the position is known.
  std::string text() const;
};

template <class T>
using Result = std::expected<T, Error>;

namespace detail {
struct Source;
struct Node;
}  // namespace detail

// A JSON value being read. Built implicitly from a nlohmann::json (no positions), or taken from a
// Document (with positions). Views only: the value and its document must outlive it.
class Value {
 public:
  Value(const nlohmann::json& json) : json_(&json) {}  // NOLINT(google-explicit-constructor)

  const nlohmann::json& json() const { return *json_; }

  // The member `key` of an object, or nullopt when absent (or when this is not an object).
  std::optional<Value> member(std::string_view key) const;
  // Element `index` of an array.
  Value item(std::size_t index) const;
  // When this object's text gave `key` more than once: an error "duplicate field `key`".
  std::optional<Error> duplicate(std::string_view key) const;

  // "invalid type: {found}, expected {expected}" at this value.
  Error invalid_type(std::string_view expected) const;
  // "invalid value: {found}, expected {expected}" at this value.
  Error invalid_value(std::string_view expected) const;
  // Any message, placed at this value (at its end, for objects and arrays).
  Error error(std::string message) const;

 private:
  friend class Document;
  friend class Repeated;
  Value(const nlohmann::json* json, const detail::Node* node, const detail::Source* source)
      : json_(json), node_(node), source_(source) {}

  const nlohmann::json* json_;
  const detail::Node* node_ = nullptr;
  const detail::Source* source_ = nullptr;
};

// A value read without its text, with the members that its text gave more than once (pointers into
// the value, as json_parse::parse lists them): records then refuse those members as they do in a
// parsed text ("duplicate field `{}`", without a position). Views the value, which must outlive it.
class Repeated {
 public:
  Repeated(const nlohmann::json& value, std::span<const nlohmann::json::json_pointer> repeated);
  Repeated(Repeated&&) noexcept;
  ~Repeated();

  Value root() const;

 private:
  const nlohmann::json* json_;
  std::unique_ptr<detail::Node> node_;
};

// How a value of the wrong kind is described: `integer `5``, `string "x"`, `null`, `boolean `true``,
// `floating point `1.5``, `sequence`, `map`.
std::string describe(const nlohmann::json& value);

// One parsed text: the value (duplicate keys: the last wins) and where each value stood.
class Document {
 public:
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  const nlohmann::json& json() const;
  Value root() const;

 private:
  friend Result<Document> parse(std::string_view text);
  Document();
  std::unique_ptr<detail::Source> source_;
};

// Objects and arrays nested deeper than this are refused ("recursion limit exceeded").
inline constexpr std::size_t MAX_DEPTH = 128;
inline constexpr std::string_view RECURSION_LIMIT_MESSAGE = "recursion limit exceeded";

// Parses one JSON value; nothing but white space may follow it, and a NUL byte is refused wherever it
// stands. Containers nested deeper than MAX_DEPTH are refused. Errors carry the position of the offending
// byte.
Result<Document> parse(std::string_view text);

// The deepest nesting of objects and arrays in `value` (0 for a scalar), counted without recursion.
std::size_t nesting_depth(const nlohmann::json& value);
// The error parse would give for the text of `value`, when it is nested deeper than MAX_DEPTH:
// what is read in one place is read the same way in every other, and nothing is written that
// cannot be read back.
std::optional<Error> check_depth(const nlohmann::json& value);
std::optional<Error> check_depth(const nlohmann::ordered_json& value);

// The hook for record types: `Result<T> read_json(Value, Tag<T>)` in T's namespace.
template <class T>
struct Tag {};

template <class T>
Result<T> read(Value value);

// Reads the members of one record. The first error is kept and later calls do nothing; a missing
// required field is reported only when no other error was found (as a reader that visits the members
// in the text's order would). `expected` names the record in the invalid-type message.
class Record {
 public:
  Record(Value value, std::string_view expected);

  template <class T>
  Record& required(std::string_view key, T& out) {
    if (auto member = take(key)) {
      store(read<T>(*member), out);
    } else if (ok() && !missing_) {
      missing_ = value_.error("missing field `" + std::string(key) + "`");
    }
    return *this;
  }

  // Absent: `out` keeps its value (the record's default).
  template <class T>
  Record& optional(std::string_view key, T& out) {
    if (auto member = take(key)) store(read<T>(*member), out);
    return *this;
  }

  bool ok() const { return !error_; }

  // The record, or the first error.
  template <class T>
  Result<T> finish(T record) {
    if (error_) return std::unexpected(std::move(*error_));
    if (missing_) return std::unexpected(std::move(*missing_));
    return record;
  }

 private:
  // The member `key`, unless an error is already kept, the member is absent or given twice.
  std::optional<Value> take(std::string_view key);
  template <class T>
  void store(Result<T> result, T& out) {
    if (result) {
      out = std::move(*result);
    } else {
      error_ = std::move(result.error());
    }
  }

  Value value_;
  std::optional<Error> error_;
  std::optional<Error> missing_;
};

// A value passed in as a command argument: the reader's message without a position.
template <class T>
std::expected<T, std::string> from_json(const nlohmann::json& value) {
  if (auto too_deep = check_depth(value)) return std::unexpected(std::move(too_deep->message));
  auto result = read<T>(Value(value));
  if (!result) return std::unexpected(std::move(result.error().message));
  return std::move(*result);
}

// The same for an argument whose text repeated the members `repeated` (pointers into `value`).
template <class T>
std::expected<T, std::string> from_json(const nlohmann::json& value,
                                        std::span<const nlohmann::json::json_pointer> repeated) {
  if (repeated.empty()) return from_json<T>(value);
  if (auto too_deep = check_depth(value)) return std::unexpected(std::move(too_deep->message));
  const Repeated marked(value, repeated);
  auto result = read<T>(marked.root());
  if (!result) return std::unexpected(std::move(result.error().message));
  return std::move(*result);
}

// A whole text: the message followed by " at line {} column {}".
template <class T>
std::expected<T, std::string> from_text(std::string_view text) {
  auto document = parse(text);
  if (!document) return std::unexpected(document.error().text());
  auto result = read<T>(document->root());
  if (!result) return std::unexpected(result.error().text());
  return std::move(*result);
}

// ---- built-in readers ------------------------------------------------------------------------------

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_string_map : std::false_type {};
template <class T, class C, class A>
struct is_string_map<std::map<std::string, T, C, A>> : std::true_type {};

Result<std::string> read_string(Value value);
Result<bool> read_bool(Value value);
Result<std::int64_t> read_signed(Value value, std::int64_t min, std::int64_t max, std::string_view expected);
Result<std::uint64_t> read_unsigned(Value value, std::uint64_t max, std::string_view expected);
Result<double> read_double(Value value, std::string_view expected);
// The invalid-type error ("a sequence", "a map") unless the value is an array, an object.
std::optional<Error> check_array(Value value);
std::optional<Error> check_object(Value value);

template <class T>
std::string integer_name() {
  return (std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
}

}  // namespace detail

template <class T>
Result<T> read(Value value) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    return value.json();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return detail::read_string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return detail::read_bool(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    auto n = detail::read_signed(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                 detail::integer_name<T>());
    if (!n) return std::unexpected(std::move(n.error()));
    return static_cast<T>(*n);
  } else if constexpr (std::is_integral_v<T>) {
    auto n = detail::read_unsigned(value, std::numeric_limits<T>::max(), detail::integer_name<T>());
    if (!n) return std::unexpected(std::move(n.error()));
    return static_cast<T>(*n);
  } else if constexpr (std::is_floating_point_v<T>) {
    auto n = detail::read_double(value, sizeof(T) == 4 ? "f32" : "f64");
    if (!n) return std::unexpected(std::move(n.error()));
    return static_cast<T>(*n);
  } else if constexpr (detail::is_optional<T>::value) {
    if (value.json().is_null()) return T{};
    auto inner = read<typename T::value_type>(value);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return T(std::move(*inner));
  } else if constexpr (detail::is_vector<T>::value) {
    if (auto error = detail::check_array(value)) return std::unexpected(std::move(*error));
    T out;
    out.reserve(value.json().size());
    for (std::size_t i = 0; i < value.json().size(); ++i) {
      auto item = read<typename T::value_type>(value.item(i));
      if (!item) return std::unexpected(std::move(item.error()));
      out.push_back(std::move(*item));
    }
    return out;
  } else if constexpr (detail::is_string_map<T>::value) {
    if (auto error = detail::check_object(value)) return std::unexpected(std::move(*error));
    T out;
    for (auto it = value.json().begin(); it != value.json().end(); ++it) {
      auto item = read<typename T::mapped_type>(*value.member(it.key()));
      if (!item) return std::unexpected(std::move(item.error()));
      out.insert_or_assign(it.key(), std::move(*item));
    }
    return out;
  } else {
    return read_json(value, Tag<T>{});
  }
}

}  // namespace json_reader
