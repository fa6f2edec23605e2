#pragma once
// Base64 (RFC 4648): encoding with the standard or the URL-safe alphabet, with or without "="
// padding, and strict decoding of the standard alphabet with padding, whose failures say what is
// wrong and where.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base64 {

enum class Alphabet {
  standard,  // A–Z a–z 0–9 + /
  url_safe,  // A–Z a–z 0–9 - _
};

enum class Padding { with, without };

std::string encode(std::span<const std::uint8_t> bytes, Alphabet alphabet = Alphabet::standard,
                   Padding padding = Padding::with);
std::string encode(std::string_view bytes, Alphabet alphabet = Alphabet::standard,
                   Padding padding = Padding::with);

// Decodes the standard alphabet. The text must consist of whole groups of four characters, the last
// one padded with "=" as needed; nothing else is accepted: no white space, no line breaks, no
// characters outside the alphabet, no padding before the end, and no set bits in the part of the
// last character that carries no data. The error describes the first fault found, e.g.
// "invalid character '*' at offset 4", "invalid length 6 (not a multiple of 4)",
// "invalid padding at offset 2", "invalid last character 'R' at offset 1 (its unused bits are set)".
std::expected<std::vector<std::uint8_t>, std::string> decode(std::string_view text);

}  // namespace base64
