// Percent-encode sets, percent-decoding and UTF-8 repair.
#include <array>

#include "support/url.h"
#include "url_internal.h"

namespace url::detail {
namespace {

// Each byte gets a mask with one bit per encode set. The sets nest, so each `from_` mask holds its
// own set plus the wider ones, and a character is listed once, under the narrowest set that
// escapes it: `?` gets the path, userinfo, component and form bits, but no query bit.
constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> table{};
  auto add = [&table](std::string_view chars, std::uint8_t sets) {
    // Plain `char` may be signed, so a byte from 0x80 up would be a negative index without the
    // cast.
    for (char c : chars) table[static_cast<unsigned char>(c)] |= sets;
  };
  constexpr std::uint8_t from_c0 = 0xff;
  constexpr std::uint8_t from_fragment = from_c0 & ~c0_control_set;
  constexpr std::uint8_t from_query = from_fragment & ~fragment_set;
  constexpr std::uint8_t from_path = path_set | userinfo_set | component_set | form_urlencoded_set;
  constexpr std::uint8_t from_userinfo = from_path & ~path_set;
  constexpr std::uint8_t from_component = from_userinfo & ~userinfo_set;
  for (int c = 0; c < 0x20; ++c) table[c] |= from_c0;
  for (int c = 0x7f; c < 0x100; ++c) table[c] |= from_c0;
  add(" \"<>`", from_fragment);
  add("#", from_query);
  add("'", special_query_set | form_urlencoded_set);
  add("?{}", from_path);
  add("/:;=@[\\]^|", from_userinfo);
  add("$%&+,", from_component);
  add("!()~", form_urlencoded_set);
  return table;
}
// The fragment set holds "`" but the query set does not.
constexpr std::array<std::uint8_t, 256> encode_table = [] {
  auto table = make_encode_table();
  // `from_fragment` also carries the query bits, so they are cleared here. The fragment, path and
  // userinfo bits stay.
  table['`'] &= ~(query_set | special_query_set);
  return table;
}();

constexpr char hex_digits[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) { return (encode_table[c] & set) != 0; }

// The high nibble is written first, so 0xE9 becomes `%E9`. `%` itself is only in the component and
// form sets: with the path set an existing `%41` passes unchanged, while the component set turns
// it into `%2541`.
void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  out.push_back('%');
  out.push_back(hex_digits[c >> 4]);
  out.push_back(hex_digits[c & 0xf]);
}

// Unescaped runs are copied in one piece: for `a b`, the space at 1 flushes `a`, adds `%20` and
// moves `clean` to 2, and the last append adds `b`. `bytes` must not point into `out`, which may
// reallocate.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  std::size_t clean = 0;  // start of the run of bytes that stay as they are
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!in_encode_set(c, set)) continue;
    out.append(bytes.substr(clean, i - clean));
    append_percent_encoded(out, c, set);
    clean = i + 1;
  }
  out.append(bytes.substr(clean));
}

// An empty result means the input is already well-formed and the caller can keep its own bytes.
// For `a F0 9F 98 z`, the `z` breaks the sequence begun at 1, giving `a`, one U+FFFD, then `z`.
std::optional<std::string> repair_utf8(std::string_view bytes) {
  bool ascii = true;
  for (char c : bytes) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::nullopt;
  // The decoder of the Encoding Standard: a byte that cannot continue the current sequence ends it
  // with one U+FFFD and is then looked at again as the start of a new one.
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  bool repaired = false;
  std::size_t start = 0;  // first byte of the sequence being read
  int needed = 0;
  int seen = 0;
  // These bounds apply to the next continuation byte. Some lead bytes narrow them for the second
  // byte: E0 and F0 to refuse overlong forms, ED to refuse surrogates, F4 to refuse values above
  // U+10FFFF.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  // Only the first failure copies the good prefix. From then on the loop appends good bytes
  // itself, so `keep_until` no longer matters.
  auto fail = [&](std::size_t keep_until) {
    if (!repaired) {
      out.reserve(bytes.size() + 8);
      out.assign(bytes.substr(0, keep_until));
      repaired = true;
    }
    out += replacement;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      start = i;
      if (b < 0x80) {
        if (repaired) out.push_back(static_cast<char>(b));
        continue;
      }
      if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        // `needed` stays 0, so a stray continuation byte or an impossible lead costs one U+FFFD
        // and reading goes on after it.
        fail(i);
      }
      continue;
    }
    if (b < lower || b > upper) {
      fail(start);
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      // This cannot loop forever or wrap: `needed` is now 0, and `i` is at least `start + 1`.
      --i;  // look at this byte again
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    if (++seen == needed) {
      if (repaired) out.append(bytes.substr(start, i + 1 - start));
      needed = seen = 0;
    }
  }
  // Input that ends inside a sequence gets one U+FFFD for the whole unfinished part.
  if (needed != 0) fail(start);
  if (!repaired) return std::nullopt;
  return out;
}

}  // namespace url::detail

namespace url {

// Decodes in a single pass, so `%2541` gives `%41`. A `%` without two hex digits after it is kept
// literally, `+` is not turned into a space, and the result may hold any bytes, including invalid
// UTF-8.
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size()) {
      const int high = detail::hex_value(input[i + 1]);
      const int low = detail::hex_value(input[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
  return out;
}

}  // namespace url
