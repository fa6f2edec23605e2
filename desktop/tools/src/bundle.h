#pragma once
// The build step of the embedded web assets: every file of the web bundle becomes one entry (key with
// a leading "/", content type, brotli body), and every script gets its hash source "'sha256-…'".
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bundle {

struct BundleFile {
  std::string key;  // "/assets/index-1a2b3c4d.js"
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
};

struct Asset {
  std::string key;
  std::string content_type;
  std::vector<std::uint8_t> body;  // brotli
  std::size_t size = 0;            // uncompressed
};

// Every regular file below `dist`, sorted by key. A missing folder gives no files.
std::expected<std::vector<BundleFile>, std::string> collect_files(const std::filesystem::path& dist);

// The content type of a key, by its extension.
std::string_view content_type_for(std::string_view key);

// Whether the file's kind is already compressed (images, fonts, archives): brotli's effort is spent
// on the others.
bool precompressed(std::string_view key);

std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(const std::vector<std::uint8_t>& bytes,
                                                                      int quality);

// "'sha256-" + base64(SHA-256(bytes)) + "'".
std::string script_hash(const std::vector<std::uint8_t>& bytes);

// The assets of the files, in key order (compressed on all cores), and the hash list of the scripts.
struct Table {
  std::vector<Asset> assets;
  std::vector<std::string> script_hashes;
};
std::expected<Table, std::string> build_table(const std::vector<BundleFile>& files);

}  // namespace bundle
