/*
 * Looks up brotli-compressed assets in a table sorted by key and hands them out decompressed. A
 * request path loses one trailing slash, is percent-decoded, repaired to valid UTF-8 and tried as
 * several keys in turn, with the index page last. The first key whose entry decodes in full wins.
 * Each hit is decoded afresh into a buffer the caller owns, and no state is kept between calls.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace shell {
namespace {

constexpr std::size_t WINDOW = 4096;

// Binary search: the entries must be in ascending byte order of their keys, or present ones are
// missed. The result points into the table.
const AssetEntry* find_entry(const AssetTable& table, std::string_view key) {
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                             [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
  if (it == table.entries.end() || it->key != key) return nullptr;
  return &*it;
}

// Decodes through 4096-byte input and output windows into one buffer sized for the known length.
std::optional<std::vector<std::uint8_t>> decompress(const AssetEntry& entry) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(std::max(entry.size, entry.body.size()));
  std::uint8_t window[WINDOW];
  std::size_t offset = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    // A 10000-byte body goes in as 4096, 4096 and 1808 bytes; an empty one gives a chunk of 0 and
    // ends as truncated.
    std::size_t chunk = std::min(WINDOW, entry.body.size() - offset);
    const std::uint8_t* next_in = entry.body.data() + offset;
    std::size_t available_in = chunk;
    // One input chunk can expand to many output windows, so the decoder is called again with the
    // rest of its input until it stops asking for room.
    do {
      std::uint8_t* next_out = window;
      std::size_t available_out = WINDOW;
      result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                             &next_out, nullptr);
      out.insert(out.end(), window, window + (WINDOW - available_out));
      if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    offset += chunk - available_in;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (offset >= entry.body.size()) return std::nullopt;  // truncated stream
  }
  // Bytes left after the end of the stream, or a length other than the recorded one, fail the
  // whole asset.
  if (offset != entry.body.size() || out.size() != entry.size) return std::nullopt;
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence_length(std::string_view s) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  unsigned char c = b(0);
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong forms, so they fall through to 0.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) >= 0x90) return 0;
    return 4;
  }
  return 0;
}

// The maximal ill-formed prefix is replaced by one U+FFFD, as the WHATWG decoder does.
std::size_t ill_formed_length(std::string_view s) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  std::size_t need = 0;
  // These bounds hold for the second byte only; the loop widens them again after it. E2 82 41
  // gives 2, so the 41 survives as a letter of its own.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF)
    need = 1;
  else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  std::size_t i = 1;
  for (; i <= need && i < s.size(); ++i) {
    unsigned char x = b(i);
    if (x < lo || x > hi) break;
    lo = 0x80;
    hi = 0xBF;
  }
  return i;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> get_asset(const AssetTable& table, std::string_view key) {
  const AssetEntry* entry = find_entry(table, key);
  if (!entry) return std::nullopt;
  return decompress(*entry);
}

// Escapes become bytes before any UTF-8 check, since one character may span several: %E2%82%AC is
// a single euro sign.
std::string percent_decode_lossy(std::string_view input) {
  std::string bytes;
  bytes.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // An incomplete or non-hex escape such as "%4" stays as it is.
    if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 &&
        hex_value(input[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      bytes.push_back(input[i]);
    }
  }
  std::string out;
  out.reserve(bytes.size());
  std::string_view rest = bytes;
  while (!rest.empty()) {
    if (std::size_t n = utf8_sequence_length(rest)) {
      out.append(rest.substr(0, n));
      rest.remove_prefix(n);
    } else {
      out.append("\xEF\xBF\xBD");
      rest.remove_prefix(ill_formed_length(rest));
    }
  }
  return out;
}

std::expected<ResolvedAsset, std::string> resolve_request(const AssetTable& table, std::string_view path) {
  // Done before decoding, so an escaped slash at the end is kept.
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode_lossy(path);
  std::string_view name = decoded;
  if (name.starts_with('/')) name.remove_prefix(1);
  if (name.empty()) name = "index.html";
  // "docs" tries /docs, /docs.html, /docs/index.html, then /index.html, so an unknown path gets
  // the index page.
  const std::string candidates[] = {
      "/" + std::string(name),
      "/" + std::string(name) + ".html",
      "/" + std::string(name) + "/index.html",
      "/index.html",
  };
  for (const std::string& key : candidates) {
    const AssetEntry* entry = find_entry(table, key);
    if (!entry) continue;
    // An entry that fails to decode counts as missing, and the next key is tried.
    if (auto bytes = decompress(*entry)) return ResolvedAsset{key, entry->content_type, std::move(*bytes)};
  }
  return std::unexpected("asset not found for path: " + std::string(path));
}

}  // namespace shell
