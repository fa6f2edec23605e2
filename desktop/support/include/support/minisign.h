#pragma once
// Minisign public keys and signature files, and their verification (Ed25519 through libsodium).
//
// A public key is the base64 of "Ed" + an 8-byte key id + the 32-byte Ed25519 key, optionally
// preceded by an "untrusted comment:" line. A signature file has four lines: an untrusted comment,
// the base64 of "Ed" (signature over the file itself) or "ED" (over its BLAKE2b-512 hash) + key id +
// the 64-byte signature, a "trusted comment:" line, and the base64 of the 64-byte global signature
// over the signature followed by the trusted comment.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class Algorithm {
  ed25519,          // "Ed": the legacy form, the signature covers the file itself
  ed25519_prehash,  // "ED": the default form, the signature covers the file's BLAKE2b-512 hash
};

struct Signature {
  Algorithm algorithm = Algorithm::ed25519_prehash;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string untrusted_comment;  // without the "untrusted comment: " prefix
  std::string trusted_comment;    // without the "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};
};

// Reads a public key file's text, or its key line alone.
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);

// Reads a signature file's text.
std::expected<Signature, std::string> parse_signature(std::string_view text);

// Checks that `signature` was made over `message` with `key`, and that its trusted comment is the
// one that was signed with it.
std::expected<void, std::string> verify(const PublicKey& key, const Signature& signature,
                                        std::span<const std::uint8_t> message);

// The key id as minisign prints it: the 8 bytes read as a little-endian number, in upper-case hex
// without leading zeros.
std::string key_id_hex(const KeyId& key_id);

}  // namespace minisign
