// application/x-www-form-urlencoded parsing and serialising.
#include "support/url.h"
#include "url_internal.h"

namespace url {
namespace {

void append_form_encoded(std::string& out, std::string_view text) {
  std::optional<std::string> repaired = detail::repair_utf8(text);
  // text now views repaired, which therefore has to stay in scope until the loop ends.
  if (repaired) text = *repaired;
  for (char c : text) {
    if (c == ' ') {
      out.push_back('+');
    } else {
      detail::append_percent_encoded(out, static_cast<unsigned char>(c), detail::form_urlencoded_set);
    }
  }
}

std::string form_decode(std::string_view text) {
  std::string plus_free(text);
  // Plus signs go before percent-decoding so that an escaped plus survives: "a%2Bb+c" becomes "a+b
  // c", whereas the other order would turn both into spaces.
  for (char& c : plus_free) {
    if (c == '+') c = ' ';
  }
  std::string decoded = percent_decode(plus_free);
  if (auto repaired = detail::repair_utf8(decoded)) return std::move(*repaired);
  return decoded;
}

}  // namespace

std::string form_urlencoded_serialize(std::span<const std::pair<std::string, std::string>> pairs) {
  std::string out;
  bool first = true;
  for (const auto& [name, value] : pairs) {
    if (!first) out.push_back('&');
    first = false;
    append_form_encoded(out, name);
    out.push_back('=');
    append_form_encoded(out, value);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> form_urlencoded_parse(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // start may equal the size, for empty input or after a trailing '&'; that pass sees an empty
  // sequence, adds nothing and moves start past the end.
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view sequence = input.substr(start, end - start);
    if (!sequence.empty()) {
      const std::size_t equals = sequence.find('=');
      // Only the first '=' splits, and without one equals is npos, so substr takes the whole
      // sequence: "a&b=1=2" gives ("a", "") and ("b", "1=2").
      const std::string_view name = sequence.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view{} : sequence.substr(equals + 1);
      pairs.emplace_back(form_decode(name), form_decode(value));
    }
    start = end + 1;
  }
  return pairs;
}

}  // namespace url
