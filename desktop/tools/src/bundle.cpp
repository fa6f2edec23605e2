/*
 * Turns a folder of built web files into compressed, typed assets and a list of script hashes.
 * collect_files reads the whole folder into memory and sorts it by key, and build_table takes that
 * list, compresses the files on several threads and then hashes the scripts. Each asset keeps the
 * index of its source file, so the sorted order survives whichever thread finishes first. Content
 * type and compression effort both follow from the lower-cased extension of the key. Failures come
 * back as texts in std::expected, and build_table returns no partial table.
 */
#include "bundle.h"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace bundle {
namespace {

// Looks only at the last path segment, so a dot in a folder name does not count: "/a.b/file" gives
// "". A name that begins with its only dot, such as "/.hidden", has no extension either, and
// "/data.js.map" gives "map".
std::string lower_extension(std::string_view key) {
  auto slash = key.rfind('/');
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string ext(name.substr(dot + 1));
  // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes, hence the cast to unsigned char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

std::expected<std::vector<BundleFile>, std::string> collect_files(const std::filesystem::path& dist) {
  std::vector<BundleFile> files;
  std::error_code ec;
  if (!std::filesystem::exists(dist, ec)) return files;
  std::filesystem::recursive_directory_iterator it(
      dist, std::filesystem::directory_options::follow_directory_symlink, ec);
  if (ec) return std::unexpected("cannot read " + dist.string() + ": " + ec.message());
  for (auto end = std::filesystem::recursive_directory_iterator(); it != end; it.increment(ec)) {
    if (ec) return std::unexpected("cannot read " + dist.string() + ": " + ec.message());
    if (!it->is_regular_file(ec)) continue;
    BundleFile file;
    file.path = it->path();
    // generic_string uses forward slashes on every platform, so dist/assets/a.js always becomes
    // "/assets/a.js".
    file.key = "/" + std::filesystem::relative(it->path(), dist).generic_string();
    std::ifstream in(file.path, std::ios::binary);
    if (!in) return std::unexpected("cannot open " + file.path.string());
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected("cannot read " + file.path.string());
    files.push_back(std::move(file));
  }
  // Directory iteration has no specified order. Sorting makes the result repeatable and sets the
  // key order that build_table carries over.
  std::sort(files.begin(), files.end(),
            [](const BundleFile& a, const BundleFile& b) { return a.key < b.key; });
  return files;
}

// The returned view points at a string literal, so it stays valid after the call. Extensions that
// are not in the list fall back to application/octet-stream.
std::string_view content_type_for(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"},
      {"map", "application/json"},  {"webmanifest", "application/manifest+json"},
      {"txt", "text/plain"},        {"xml", "application/xml"},
      {"svg", "image/svg+xml"},     {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},         {"webp", "image/webp"},
      {"avif", "image/avif"},       {"ico", "image/vnd.microsoft.icon"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},          {"otf", "font/otf"},
      {"wasm", "application/wasm"}, {"pdf", "application/pdf"},
      {"mp4", "video/mp4"},         {"webm", "video/webm"},
      {"mp3", "audio/mpeg"},        {"wav", "audio/wav"},
  };
  std::string ext = lower_extension(key);
  for (auto [extension, type] : types)
    if (extension == ext) return type;
  return "application/octet-stream";
}

// Kinds missing here, such as ttf, otf, wasm and svg, are compressed at full effort by
// build_table.
bool precompressed(std::string_view key) {
  static constexpr std::string_view kinds[] = {"png", "jpg",  "jpeg", "gif", "webp", "avif", "woff", "woff2",
                                               "mp4", "webm", "mp3",  "zip", "gz",   "br",   "pdf"};
  std::string ext = lower_extension(key);
  return std::find(std::begin(kinds), std::end(kinds), ext) != std::end(kinds);
}

std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(const std::vector<std::uint8_t>& bytes,
                                                                      int quality) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  // In and out parameter: the buffer's capacity goes in and the number of bytes written comes
  // back, to which the buffer is then trimmed. Empty input still yields a short, valid brotli
  // stream.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(),
                             &size, out.data()))
    return std::unexpected("brotli compression failed");
  out.resize(size);
  return out;
}

std::string script_hash(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  // Base64 writes 4 characters for each started group of 3 bytes: 32 digest bytes make 11 groups,
  // so 44 characters, plus one byte for the terminating NUL. The returned length leaves out that
  // NUL.
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(length)) + "'";
}

std::expected<Table, std::string> build_table(const std::vector<BundleFile>& files) {
  Table table;
  // Both vectors get their full size before any thread starts. Each worker writes only the slots
  // of the indexes it claimed, so no lock is needed and nothing reallocates underneath it.
  table.assets.resize(files.size());
  std::vector<std::optional<std::string>> errors(files.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The atomic increment hands each index to exactly one worker. A worker stops at the first
    // index past the end, and a failed file does not stop the others.
    for (std::size_t i; (i = next++) < files.size();) {
      const BundleFile& file = files[i];
      // Text gets brotli's best; files that are compressed already hardly shrink, so they get a quick pass.
      auto body = brotli_compress(file.bytes, precompressed(file.key) ? 4 : BROTLI_MAX_QUALITY);
      if (!body) {
        errors[i] = file.key + ": " + body.error();
        continue;
      }
      table.assets[i] =
          Asset{file.key, std::string(content_type_for(file.key)), std::move(*body), file.bytes.size()};
    }
  };
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0 when the count is unknown, so at least one thread runs; 16
  // is the upper limit.
  unsigned count = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 16));
  for (unsigned i = 0; i < count; ++i) threads.emplace_back(work);
  for (auto& thread : threads) thread.join();
  // Read only after all the joins. The first error in file order is reported, so the message does
  // not depend on thread timing.
  for (const auto& error : errors)
    if (error) return std::unexpected(*error);
  // The hash covers the original bytes, not the brotli body, because a browser checks a script
  // after decoding it.
  for (const BundleFile& file : files)
    if (lower_extension(file.key) == "js") table.script_hashes.push_back(script_hash(file.bytes));
  return table;
}

}  // namespace bundle
