#pragma once
// The embedded web assets: a table generated at build time (keys with a leading "/", brotli bodies,
// content types) and the lookup that the app-content scheme answers requests with. Pure: no GTK.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct AssetEntry {
  std::string_view key;                // "/index.html", "/assets/index-1a2b3c4d.js"
  std::string_view content_type;       // "text/javascript; charset=utf-8"
  std::span<const std::uint8_t> body;  // one plain brotli stream
  std::size_t size = 0;                // the uncompressed length
};

struct AssetTable {
  std::span<const AssetEntry> entries;              // sorted by key (byte order), keys unique
  std::span<const std::string_view> script_hashes;  // "'sha256-…'" of every .js asset
};

// The asset's uncompressed bytes; nothing when the key is absent or its body does not decompress.
std::optional<std::vector<std::uint8_t>> get_asset(const AssetTable& table, std::string_view key);

struct ResolvedAsset {
  std::string key;  // the key that answered, with its leading "/"
  std::string_view content_type;
  std::vector<std::uint8_t> bytes;
};

// Answers a request path (as in the URL, percent-encoded, without query): one trailing "/" cut, the
// path percent-decoded (invalid UTF-8 becomes U+FFFD), one leading "/" cut, empty meaning
// "index.html"; then the first asset of: the path, path + ".html", path + "/index.html", "index.html".
std::expected<ResolvedAsset, std::string> resolve_request(const AssetTable& table, std::string_view path);

// Percent-decodes `input` and replaces byte sequences that are not UTF-8 with U+FFFD. A '%' that is
// not followed by two hex digits stays as it is.
std::string percent_decode_lossy(std::string_view input);

}  // namespace shell
