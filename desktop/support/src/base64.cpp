/*
 * Turns bytes into Base64 text and back. Encoding can use either alphabet, with or without
 * padding, while decoding takes only the standard alphabet with full padding, so "-", "_" or an
 * unpadded tail is an error. Decoding checks symbols, length, padding and unused bits in that
 * order before it writes a byte, and the later steps count on the earlier ones.
 */
#include "support/base64.h"

#include <array>
#include <cstdio>

namespace base64 {

namespace {

constexpr std::string_view standard_symbols =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_safe_symbols =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::uint8_t not_a_symbol = 0xff;

// Inverse of standard_symbols, built at compile time and indexed by unsigned byte. '=' also maps
// to not_a_symbol, so decode must test for it separately.
constexpr std::array<std::uint8_t, 256> standard_values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(not_a_symbol);
  for (std::size_t i = 0; i < standard_symbols.size(); ++i) {
    values[static_cast<unsigned char>(standard_symbols[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}();

// Printable ASCII is shown as itself, anything else (control characters, parts of multi-byte
// characters) as its byte value.
std::string describe_byte(unsigned char byte) {
  if (byte > 0x20 && byte < 0x7f) return std::string("character '") + static_cast<char>(byte) + "'";
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return std::string("byte ") + hex;
}

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes, Alphabet alphabet, Padding padding) {
  const std::string_view symbols = alphabet == Alphabet::standard ? standard_symbols : url_safe_symbols;
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, read as four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5,
    // 46 and so "TWFu".
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    text += symbols[(group >> 18) & 0x3f];
    text += symbols[(group >> 12) & 0x3f];
    text += symbols[(group >> 6) & 0x3f];
    text += symbols[group & 0x3f];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return text;
  std::uint32_t group = bytes[i] << 16;
  if (rest == 2) group |= bytes[i + 1] << 8;
  text += symbols[(group >> 18) & 0x3f];
  text += symbols[(group >> 12) & 0x3f];
  if (rest == 2) text += symbols[(group >> 6) & 0x3f];
  // One leftover byte gives two symbols and "==", two give three symbols and "=".
  if (padding == Padding::with) text.append(3 - rest, '=');
  return text;
}

std::string encode(std::string_view bytes, Alphabet alphabet, Padding padding) {
  return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), alphabet,
                padding);
}

std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte != '=' && standard_values[byte] == not_a_symbol) {
      return std::unexpected("invalid " + describe_byte(byte) + " at offset " + std::to_string(i));
    }
  }
  if (text.size() % 4 != 0) {
    return std::unexpected("invalid length " + std::to_string(text.size()) + " (not a multiple of 4)");
  }

  // Padding may only fill the last one or two places of the last group.
  std::size_t data_length = text.size();
  if (const auto first_pad = text.find('='); first_pad != std::string_view::npos) {
    // The first '=' must be one of the last two characters and only '=' may follow. With the
    // length a multiple of 4, the tail below is then 0, 2 or 3.
    if (first_pad + 2 < text.size() || text.find_first_not_of('=', first_pad) != std::string_view::npos) {
      return std::unexpected("invalid padding at offset " + std::to_string(first_pad));
    }
    data_length = first_pad;
  }

  // The bits of the last character beyond the last whole byte must be zero, so that every text
  // decodes from exactly one encoding.
  const std::size_t tail = data_length % 4;
  if (tail != 0) {
    const std::size_t last = data_length - 1;
    const auto value = standard_values[static_cast<unsigned char>(text[last])];
    // Two symbols carry 12 bits for one byte, three carry 18 for two. "TQ==" passes, but "TR=="
    // fails because R is 17 and its lowest bit is set.
    const std::uint8_t unused_bits = tail == 2 ? 0x0f : 0x03;
    if ((value & unused_bits) != 0) {
      return std::unexpected("invalid last " + describe_byte(static_cast<unsigned char>(text[last])) +
                             " at offset " + std::to_string(last) + " (its unused bits are set)");
    }
  }

  std::vector<std::uint8_t> bytes;
  bytes.reserve(data_length / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_length; ++i) {
    buffer = (buffer << 6) | standard_values[static_cast<unsigned char>(text[i])];
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Older bits stay in the buffer above the wanted byte; the cast drops them.
      bytes.push_back(static_cast<std::uint8_t>(buffer >> bits));
    }
  }
  return bytes;
}

}  // namespace base64
