// The host parser: IPv6 literals, opaque hosts of non-special URLs, and domains, which go through
// UTS #46 to ASCII and become IPv4 addresses when they end in a number.
#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include "support/url.h"
#include "url_internal.h"

namespace url::detail {
namespace {

constexpr std::string_view invalid_ipv4 = "invalid IPv4 address";
constexpr std::string_view invalid_ipv6 = "invalid IPv6 address";
constexpr std::string_view invalid_idn = "invalid international domain name";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have checked is_ascii_hex. Setting bit 0x20 folds upper case to lower, so 'B'
// becomes 'b' and gives 11.
int hex_digit(char c) {
  if (is_ascii_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

// '%' is not in this set, so an opaque host may keep its escapes; the domain set below adds it.
bool is_forbidden_host_char(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}
// A domain has already been percent-decoded once when it is checked, so a '%' still there is an
// error: "%2541" decodes to "%41" and is refused.
bool is_forbidden_domain_char(unsigned char c) {
  return is_forbidden_host_char(c) || c <= 0x1f || c == '%' || c == 0x7f;
}

// ---- IPv6

using Ipv6 = std::array<std::uint16_t, 8>;

// Fills the pieces from the left and notes in compress the index just after a "::"; the pieces
// written from there on are moved to the end once their number is known.
std::optional<Ipv6> parse_ipv6(std::string_view input) {
  Ipv6 address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  // Reads past the end give '\0', which is neither a colon nor a digit, so lookahead needs no
  // bounds check of its own.
  auto at = [&](std::size_t i) { return i < n ? input[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The "::" takes up one piece itself, left at zero, so it stands for at least one zero piece
    // and "1::2:3:4:5:6:7:8" runs out of room.
    compress = ++piece;
  }
  while (p < n) {
    if (piece == 8) return std::nullopt;
    // The colon that ends a piece is consumed further down, so one found here is the second of a
    // "::". An address may hold one such gap.
    if (input[p] == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < n && is_ascii_hex(input[p])) {
      value = value * 16 + static_cast<unsigned>(hex_digit(input[p]));
      ++p;
      ++length;
    }
    if (p < n && input[p] == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits were read as hex but belong to a decimal number, so go back and read them
      // again. The dotted form fills two pieces, hence at most six may come before it.
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (p < n) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (input[p] != '.' || numbers_seen >= 4) return std::nullopt;
          ++p;
        }
        if (!is_ascii_digit(at(p))) return std::nullopt;
        while (p < n && is_ascii_digit(input[p])) {
          const unsigned number = static_cast<unsigned>(input[p] - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;  // no leading zeros
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          // Checking after each digit also keeps the number from overflowing, however many digits
          // follow.
          if (*ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers share a piece: 192 and then 168 give 0xc0 * 0x100 + 0xa8 = 0xc0a8.
        // The piece index moves on after the second and the fourth.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (p < n && input[p] == ':') {
      ++p;
      // A single colon at the end is an error, as in "1:", while "1::" still has its second colon
      // to read here.
      if (p == n) return std::nullopt;
    } else if (p < n) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces after the gap to the end, last one first. "1::2" leaves 1 at index 0 and 2
    // at index 2 with compress 2 and piece 3, so one swap puts the 2 at index 7 and zeros remain
    // between.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6& address) {
  // Compress the first longest run of two or more zero pieces.
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // best_length starts at 1, so a lone zero piece is not compressed, and the strict comparison
    // keeps the first of two equal runs. A best_start of 8 matches no index and means no
    // compression.
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      // After an earlier piece one colon is already written, so one more completes the "::". The
      // loop's own ++i steps over the last zero of the run.
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    char buffer[8];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, address[i], 16).ptr);
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// ---- IPv4

// One part of an IPv4 address in decimal, octal ("0" prefix) or hex ("0x" prefix); values beyond
// 2^32 are held at a ceiling, since any such part makes the address invalid.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  constexpr std::uint64_t ceiling = std::uint64_t{1} << 40;
  std::uint64_t value = 0;
  // With nothing left after the prefix the loop does not run, so "0x" counts as zero. A digit
  // outside the radix fails the whole part, as in "08".
  for (char c : input) {
    unsigned digit;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = static_cast<unsigned>(hex_digit(c));
    } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    // Capping at each digit keeps the product far below the 64-bit limit for input of any length.
    value = std::min(value * radix + digit, ceiling);
  }
  return value;
}

// Splits at '.' into at most five parts (more than four make the address invalid anyway).
struct DotParts {
  std::array<std::string_view, 5> parts;
  std::size_t count = 0;
};
DotParts split_dots(std::string_view input) {
  DotParts split;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    // With four parts stored, the rest goes into the fifth unsplit: "1.2.3.4.5.6" ends with "5.6".
    // The count of five is what tells parse_ipv4 to refuse it.
    if (dot == std::string_view::npos || split.count == 4) {
      split.parts[split.count++] = input.substr(start);
      return split;
    }
    split.parts[split.count++] = input.substr(start, dot - start);
    start = dot + 1;
  }
}

bool ends_in_a_number(std::string_view input) {
  // The last part, or the one before it when the input ends in '.'.
  if (input.ends_with('.')) input.remove_suffix(1);
  if (input.empty()) return false;
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  // Plain digits count even when they are no valid number: "a.09" must reach parse_ipv4 and fail
  // there instead of passing as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::expected<std::string, std::string> parse_ipv4(std::string_view input) {
  if (input.ends_with('.') && input.size() > 1) input.remove_suffix(1);
  const auto [parts, count] = split_dots(input);
  if (count > 4) return std::unexpected(std::string(invalid_ipv4));
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < count; ++i) {
    const auto number = parse_ipv4_number(parts[i]);
    if (!number) return std::unexpected(std::string(invalid_ipv4));
    numbers[i] = *number;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::unexpected(std::string(invalid_ipv4));
  }
  // The limit for the last part is 2^32 with one part, 2^24 with two, 2^16 with three and 2^8 with
  // four.
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return std::unexpected(std::string(invalid_ipv4));
  }
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  char buffer[16];
  char* end = buffer;
  for (int shift = 24; shift >= 0; shift -= 8) {
    end = std::to_chars(end, buffer + sizeof buffer, (address >> shift) & 0xff).ptr;
    if (shift != 0) *end++ = '.';
  }
  return std::string(buffer, end);
}

// ---- domains

const UIDNA* uts46() {
  // CheckHyphens and VerifyDnsLength are off in the URL Standard; ICU always checks them, so their
  // error bits are ignored below instead. UTS46 objects are immutable and safe to share.
  static const std::unique_ptr<UIDNA, void (*)(UIDNA*)> idna = [] {
    // This runs once, so a failed open is kept as null and each later domain that needs IDNA is
    // refused too.
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    return std::unique_ptr<UIDNA, void (*)(UIDNA*)>(U_SUCCESS(status) ? made : nullptr, uidna_close);
  }();
  return idna.get();
}

constexpr std::uint32_t ignored_idna_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                              UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                              UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool needs_idna(std::string_view domain) {
  for (std::size_t i = 0; i < domain.size(); ++i) {
    if (static_cast<unsigned char>(domain[i]) >= 0x80) return true;
    // A label beginning "xn--" must be checked as Punycode.
    if ((i == 0 || domain[i - 1] == '.') && domain.size() - i >= 4 && ascii_lower(domain[i]) == 'x' &&
        ascii_lower(domain[i + 1]) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-') {
      return true;
    }
  }
  return false;
}

std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
  std::string ascii;
  if (!needs_idna(domain)) {
    // UTS #46 maps plain ASCII to lower case and lets everything else through.
    ascii.resize(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) ascii[i] = ascii_lower(domain[i]);
  } else {
    const UIDNA* idna = uts46();
    if (idna == nullptr) return std::unexpected(std::string(invalid_idn));
    ascii.resize(domain.size() * 2 + 16);
    // If the first guess at the size is too small, ICU returns the length it needs and the second
    // pass uses that; another overflow counts as a failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      UErrorCode status = U_ZERO_ERROR;
      const int32_t length =
          uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), ascii.data(),
                                 static_cast<int32_t>(ascii.size()), &info, &status);
      // This test has to come before U_FAILURE, which is also true for an overflow.
      if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        ascii.resize(static_cast<std::size_t>(length));
        continue;
      }
      // ICU reports faults in the labels through info.errors while status can still be a success,
      // so both are looked at.
      if (U_FAILURE(status) || (info.errors & ~ignored_idna_errors) != 0) {
        return std::unexpected(std::string(invalid_idn));
      }
      ascii.resize(static_cast<std::size_t>(length));
      break;
    }
  }
  // Input can map to nothing, for example when it consists of soft hyphens.
  if (ascii.empty()) return std::unexpected(std::string(invalid_idn));
  // The check runs on the result because decoding and mapping can both bring in delimiters:
  // "a%2Fb" arrives here as "a/b".
  for (char c : ascii) {
    if (is_forbidden_domain_char(static_cast<unsigned char>(c))) {
      return std::unexpected("invalid domain character");
    }
  }
  return ascii;
}

std::expected<std::string, std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_char(static_cast<unsigned char>(c)))
      return std::unexpected("invalid host character");
  }
  std::string out;
  out.reserve(input.size());
  append_percent_encoded(out, input, c0_control_set);
  return out;
}

}  // namespace

std::expected<std::string, std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::unexpected(std::string(invalid_ipv6));
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(std::string(invalid_ipv6));
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);
  if (input.empty()) return std::unexpected("empty host");
  std::string decoded;
  std::string_view domain = input;
  // Decoded bytes need not be valid UTF-8, so they are repaired before IDNA sees them. domain then
  // views decoded, which has to outlive it.
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    if (auto repaired = repair_utf8(decoded)) decoded = std::move(*repaired);
    domain = decoded;
  }
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace url::detail
