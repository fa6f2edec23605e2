/*
 * Reads minisign public keys and signature files and checks Ed25519 signatures with libsodium. The
 * two parse functions split the text into lines, decode the base64 and copy fixed byte ranges into
 * the key and signature; they check the form and do no cryptography. verify() then compares the
 * key ids, checks the signature over the message or its hash, and last checks the global signature
 * that covers the trusted comment. Nothing in a parsed signature, its trusted comment included, is
 * authenticated until verify() has succeeded.
 */
#include "support/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace minisign {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Strict standard base64 with padding, as minisign writes it.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Four characters give three bytes, and the extra 3 leave room for an incomplete last group. A
  // 56-character key line gets 45 bytes of room and decodes to 42.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // No characters are ignored and no end pointer is passed, so libsodium fails on any stray
  // character instead of stopping there.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The lines of a text file, each without its line ending; trailing empty lines are dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the given text, which must outlive them. Empty lines in the middle are
  // kept and count towards the number of lines that the callers expect.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // The last line had no newline. If it has one, the text becomes empty instead and the loop
    // ends without adding an empty line.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The two names differ only in the case of the second letter: "Ed" signs the message itself, "ED"
// its hash.
std::optional<Algorithm> algorithm_of(std::uint8_t first, std::uint8_t second) {
  if (first == 'E' && second == 'd') return Algorithm::ed25519;
  if (first == 'E' && second == 'D') return Algorithm::ed25519_prehash;
  return std::nullopt;
}

// The input must hold at least N bytes, as copy_n does not check; the callers compare the decoded
// sizes first.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::span<const std::uint8_t> in) {
  std::copy_n(in.begin(), N, out.begin());
}

// sodium_init() returns 1 when the library is already set up, so this may run before every check.
bool ensure_sodium() { return sodium_init() >= 0; }

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  auto lines = lines_of(text);
  // The comment line is optional, so a bare key line is accepted as well.
  if (!lines.empty() && lines.front().starts_with("untrusted comment:")) lines.erase(lines.begin());
  if (lines.size() != 1) return std::unexpected("invalid minisign public key: expected one key line");
  auto bytes = decode_base64(lines.front());
  if (!bytes) return std::unexpected("invalid minisign public key: the key line is not base64");
  // 2 bytes of algorithm, 8 of key id and 32 of key.
  if (bytes->size() != 42) {
    return std::unexpected("invalid minisign public key: expected 42 bytes, found " +
                           std::to_string(bytes->size()));
  }
  // Keys carry the plain "Ed" mark even when their signatures are prehashed. An unknown mark gives
  // an empty optional, which also differs and is refused.
  if (algorithm_of((*bytes)[0], (*bytes)[1]) != Algorithm::ed25519) {
    return std::unexpected("invalid minisign public key: unsupported signature algorithm");
  }
  PublicKey key;
  std::span<const std::uint8_t> view(*bytes);
  copy_into(key.key_id, view.subspan(2, 8));
  copy_into(key.key, view.subspan(10, 32));
  return key;
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  auto lines = lines_of(text);
  // The order is untrusted comment, signature, trusted comment, global signature.
  if (lines.size() != 4) {
    return std::unexpected("invalid minisign signature: expected 4 lines, found " +
                           std::to_string(lines.size()));
  }
  if (!lines[0].starts_with(untrusted_prefix)) {
    return std::unexpected("invalid minisign signature: the first line is not an untrusted comment");
  }
  if (!lines[2].starts_with(trusted_prefix)) {
    return std::unexpected("invalid minisign signature: the third line is not a trusted comment");
  }
  auto signature_bytes = decode_base64(lines[1]);
  if (!signature_bytes)
    return std::unexpected("invalid minisign signature: the signature line is not base64");
  // 2 bytes of algorithm, 8 of key id and 64 of signature.
  if (signature_bytes->size() != 74) {
    return std::unexpected("invalid minisign signature: expected 74 signature bytes, found " +
                           std::to_string(signature_bytes->size()));
  }
  auto algorithm = algorithm_of((*signature_bytes)[0], (*signature_bytes)[1]);
  if (!algorithm) return std::unexpected("invalid minisign signature: unsupported signature algorithm");
  auto global_bytes = decode_base64(lines[3]);
  if (!global_bytes) return std::unexpected("invalid minisign signature: the global signature is not base64");
  if (global_bytes->size() != 64) {
    return std::unexpected("invalid minisign signature: expected 64 global signature bytes, found " +
                           std::to_string(global_bytes->size()));
  }

  Signature signature;
  signature.algorithm = *algorithm;
  std::span<const std::uint8_t> view(*signature_bytes);
  copy_into(signature.key_id, view.subspan(2, 8));
  copy_into(signature.signature, view.subspan(10, 64));
  signature.untrusted_comment = lines[0].substr(untrusted_prefix.size());
  // The prefix has to go, because the global signature covers the comment's text without it.
  signature.trusted_comment = lines[2].substr(trusted_prefix.size());
  copy_into(signature.global_signature, std::span<const std::uint8_t>(*global_bytes));
  return signature;
}

namespace {

// Where every check starts: the library ready, and the signature made with the trusted key.
std::expected<void, std::string> check_signer(const PublicKey& key, const Signature& signature) {
  if (!ensure_sodium()) return std::unexpected("the signature library could not be initialised");
  // The id is just a label that anyone can copy. Comparing it gives a clear message for the wrong
  // key; the proof is in the signature checks that follow.
  if (signature.key_id != key.key_id) {
    return std::unexpected("the signature was made with key " + key_id_hex(signature.key_id) +
                           ", not with the trusted key " + key_id_hex(key.key_id));
  }
  return {};
}

// The global signature covers the file's signature and the trusted comment together.
std::expected<void, std::string> check_global_signature(const PublicKey& key, const Signature& signature) {
  // The 64 raw signature bytes, without algorithm and key id, and then the comment: a comment of
  // 20 bytes makes 84 bytes in all.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0) {
    return std::unexpected("the signature's trusted comment does not match its global signature");
  }
  return {};
}

}  // namespace

std::expected<void, std::string> verify(const PublicKey& key, const Signature& signature,
                                        std::span<const std::uint8_t> message) {
  if (auto signer = check_signer(key, signature); !signer) return signer;

  // Declared outside the branch because signed_bytes may still point to it when the signature is
  // checked.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> signed_bytes = message;
  if (signature.algorithm == Algorithm::ed25519_prehash) {
    // An unkeyed BLAKE2b hash of the full 64 bytes; a different length would not match what was
    // signed.
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    signed_bytes = digest;
  }
  if (crypto_sign_verify_detached(signature.signature.data(), signed_bytes.data(), signed_bytes.size(),
                                  key.key.data()) != 0) {
    return std::unexpected("the signature does not match the file");
  }
  // Comes last: the file's signature says nothing about the trusted comment, so success needs
  // both.
  return check_global_signature(key, signature);
}

// The id is stored with its lowest byte first, so the bytes are printed in reverse and leading
// zeros dropped. The bytes 01 02 followed by six zeros give 0000000000000201 and so "201"; an id
// of zeros gives "0".
std::string key_id_hex(const KeyId& key_id) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string hex;
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    hex += digits[*byte >> 4];
    hex += digits[*byte & 0xF];
  }
  auto first = hex.find_first_not_of('0');
  return first == std::string::npos ? "0" : hex.substr(first);
}

}  // namespace minisign
