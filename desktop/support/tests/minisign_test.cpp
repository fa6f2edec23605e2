/*
 * Checks minisign keys and signatures against files written by the real command-line tool, which
 * must be on the PATH. A test generates a key pair, signs some content, parses both files and
 * hands the results to verify with the content's bytes. Parsing only judges the form of a file;
 * whether a signature holds is decided by verify alone. The malformed files are edits of fixed
 * strings and need no tool.
 */
#include "support/minisign.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, which the parsers then refuse.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// tool reads it.
void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Key pairs and signatures made by the real minisign tool in a fresh folder.
struct MinisignTool {
  fs::path dir;

  MinisignTool() {
    // mkdtemp writes the unique name over the six X's, so it needs a string of its own that can be
    // changed.
    std::string pattern = (fs::temp_directory_path() / "minisign-test.XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~MinisignTool() { fs::remove_all(dir); }

  // ASSERT needs a void function and leaves only this one: after a failure the test is marked as
  // failed, but generate or sign still goes on to read its file. With input from /dev/null the
  // tool can't wait for an answer.
  static void run(const std::string& arguments) {
    std::string command = "minisign " + arguments + " </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Returns the public key file's text.
  std::string generate(const std::string& name) {
    // The opening quote is added here and the closing one after each suffix, so the shell sees a
    // whole quoted path such as '.../release.pub'.
    auto base = "'" + (dir / name).string();
    // `-W` makes a secret key without a password, so that signing later needs none either.
    run("-G -W -p " + base + ".pub' -s " + base + ".key'");
    return read_text(dir / (name + ".pub"));
  }

  // Signs `content` with the named key and returns the signature file's text.
  std::string sign(const std::string& name, std::string_view content, bool legacy = false) {
    write_text(dir / "message", content);
    // Without this, a failed signing could return the signature of an earlier call, as message and
    // signature keep the same names throughout a test.
    fs::remove(dir / "message.minisig");
    run(std::string("-S ") + (legacy ? "-l" : "") + " -s '" + (dir / name).string() + ".key' -m '" +
        (dir / "message").string() + "'");
    return read_text(dir / "message.minisig");
  }
};

TEST(Minisign, VerifiesBothSignatureFormsAndRejectsAnAlteredFile) {
  MinisignTool tool;
  auto key = minisign::parse_public_key(tool.generate("release"));
  ASSERT_TRUE(key) << key.error();
  const std::string content(5000, 'x');

  // The same key signs in both forms. A legacy signature covers the content itself, the other a
  // hash of it, so verify has to follow the algorithm read from the signature.
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    auto signature = minisign::parse_signature(tool.sign("release", content, legacy));
    ASSERT_TRUE(signature) << signature.error();
    EXPECT_EQ(signature->algorithm,
              legacy ? minisign::Algorithm::ed25519 : minisign::Algorithm::ed25519_prehash);
    EXPECT_EQ(signature->untrusted_comment, "signature from minisign secret key");

    auto verified = minisign::verify(*key, *signature, bytes_of(content));
    EXPECT_TRUE(verified) << verified.error();

    auto altered = content;
    // One byte changes and the length stays 5000, so only the content can give the alteration
    // away.
    altered[4321] = 'y';
    auto rejected = minisign::verify(*key, *signature, bytes_of(altered));
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error(), "the signature does not match the file");
  }
}

TEST(Minisign, RejectsASignatureOfAnotherKey) {
  MinisignTool tool;
  auto trusted = minisign::parse_public_key(tool.generate("trusted"));
  auto other = minisign::parse_public_key(tool.generate("other"));
  ASSERT_TRUE(trusted && other);
  auto signature = minisign::parse_signature(tool.sign("other", "package"));
  ASSERT_TRUE(signature);

  auto result = minisign::verify(*trusted, *signature, bytes_of("package"));
  ASSERT_FALSE(result);
  // The key ids are compared before the signature itself, which lets the error name both keys.
  EXPECT_EQ(result.error(), "the signature was made with key " + minisign::key_id_hex(other->key_id) +
                                ", not with the trusted key " + minisign::key_id_hex(trusted->key_id));

  // The same key id on another key is still refused: the id only names the key.
  auto impostor = *trusted;
  // With the ids now equal, that comparison passes and the signature is checked against the
  // trusted key's bytes, where it fails.
  impostor.key_id = other->key_id;
  auto forged = minisign::verify(impostor, *signature, bytes_of("package"));
  ASSERT_FALSE(forged);
  EXPECT_EQ(forged.error(), "the signature does not match the file");
}

TEST(Minisign, RejectsAnEditedTrustedComment) {
  MinisignTool tool;
  auto key = minisign::parse_public_key(tool.generate("release"));
  ASSERT_TRUE(key);
  auto text = tool.sign("release", "package");
  // The search starts at the first newline because "untrusted comment: " in the first line
  // contains the same words.
  auto at = text.find("trusted comment: ", text.find('\n'));
  ASSERT_NE(at, std::string::npos);
  // "trusted comment: " is 17 characters long, so the edit lands right before the timestamp and
  // the line keeps its valid start.
  text.insert(at + 17, "edited ");

  auto signature = minisign::parse_signature(text);
  // The edited file still parses. The signature over the content is intact too, so it is the
  // global signature, which covers the trusted comment, that must catch the edit.
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_TRUE(signature->trusted_comment.starts_with("edited timestamp:"));
  auto result = minisign::verify(*key, *signature, bytes_of("package"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the signature's trusted comment does not match its global signature");
}

// A key id is printed from its last byte to its first: 7D BC 00 00 00 00 0F 00 becomes
// 000F00000000BC7D, and dropping the leading zeros leaves F00000000BC7D.
TEST(Minisign, ReadsAPublicKeyWithOrWithoutItsCommentLine) {
  MinisignTool tool;
  auto file = tool.generate("release");
  auto newline = file.find('\n');
  auto comment = file.substr(0, newline);
  // Takes what lies between the first and second newline, which is the key line without its line
  // end.
  auto key_line = file.substr(newline + 1, file.find('\n', newline + 1) - newline - 1);
  auto crlf = comment + "\r\n" + key_line + "\r\n";

  auto from_file = minisign::parse_public_key(file);
  ASSERT_TRUE(from_file) << from_file.error();
  for (const auto& text : {key_line, crlf}) {
    auto parsed = minisign::parse_public_key(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    EXPECT_EQ(parsed->key_id, from_file->key_id);
    EXPECT_EQ(parsed->key, from_file->key);
  }
  // minisign names the key in the comment it writes, without leading zeros.
  EXPECT_EQ(minisign::key_id_hex({0x7D, 0xBC, 0, 0, 0, 0, 0x0F, 0}), "F00000000BC7D");
  EXPECT_EQ(comment, "untrusted comment: minisign public key " + minisign::key_id_hex(from_file->key_id));
}

TEST(Minisign, ExplainsMalformedFiles) {
  // 42 bytes: "Ed" + 8 + 32; 74 bytes: "ED" + 8 + 64; 64 bytes of global signature.
  const std::string key_line = "RWR9vJyQtPy011KgLPSg3cn0EvP4T6H+6Gxd9UzGgQzx9O7pbauWiU38";
  const std::string sig_line =
      "RUR9vJyQtPy016TPnjVL5KXCZzdW5YQHLbyoXPKVla+D91BtUrtlOBOT0UP+HXFt7KvPcCfbjcq8cK+1R7HBBsW6KOAAHTne3A8=";
  const std::string global_line =
      "AxIkCshLOZcd/I+V7B3CkDuIxWiuLCYbcTnbRhzESOq0bLU6uONOi8N9aL+kIn7a4/yf3fBmqZsOMFQl/R4kBA==";
  auto signature_file = [&](std::string first, std::string second, std::string third, std::string fourth) {
    return first + "\n" + second + "\n" + third + "\n" + fourth + "\n";
  };
  // The unedited strings must parse first, so that each failure below is due to its one change.
  ASSERT_TRUE(minisign::parse_public_key(key_line));
  ASSERT_TRUE(minisign::parse_signature(
      signature_file("untrusted comment: x", sig_line, "trusted comment: y", global_line)));

  struct Case {
    std::string text;
    std::string message;
  };
  // Four base64 characters hold three bytes: 56 give the 42 bytes of a key, 52 give only 39, and
  // 55 are no whole number of groups, so they fail as base64 before the length is looked at.
  const std::vector<Case> keys = {
      {"", "invalid minisign public key: expected one key line"},
      {"untrusted comment: only a comment\n", "invalid minisign public key: expected one key line"},
      {key_line + "\n" + key_line, "invalid minisign public key: expected one key line"},
      {"RWR9vJyQtPy0!1KgLPSg3cn0EvP4T6H+6Gxd9UzGgQzx9O7pbauWiU38",
       "invalid minisign public key: the key line is not base64"},
      {"RWR9vJyQtPy011KgLPSg3cn0EvP4T6H+6Gxd9UzGgQzx9O7pbauWiU3",
       "invalid minisign public key: the key line is not base64"},
      {"RWR9vJyQtPy011KgLPSg3cn0EvP4T6H+6Gxd9UzGgQzx9O7pbauW",
       "invalid minisign public key: expected 42 bytes, found 39"},
      {"RUR9vJyQtPy011KgLPSg3cn0EvP4T6H+6Gxd9UzGgQzx9O7pbauWiU38",
       "invalid minisign public key: unsupported signature algorithm"},
  };
  for (const auto& [text, message] : keys) {
    auto result = minisign::parse_public_key(text);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error(), message) << text;
  }

  // Each case gets past the checks before its own. The key line is good base64 but too short for
  // either signature, and swapping only the third character keeps the length right, so the
  // algorithm is what fails.
  const std::vector<Case> signatures = {
      {"untrusted comment: x\n" + sig_line + "\ntrusted comment: y\n",
       "invalid minisign signature: expected 4 lines, found 3"},
      {signature_file("comment: x", sig_line, "trusted comment: y", global_line),
       "invalid minisign signature: the first line is not an untrusted comment"},
      {signature_file("untrusted comment: x", sig_line, "untrusted comment: y", global_line),
       "invalid minisign signature: the third line is not a trusted comment"},
      {signature_file("untrusted comment: x", "not base64", "trusted comment: y", global_line),
       "invalid minisign signature: the signature line is not base64"},
      {signature_file("untrusted comment: x", key_line, "trusted comment: y", global_line),
       "invalid minisign signature: expected 74 signature bytes, found 42"},
      {signature_file("untrusted comment: x", "R" + sig_line.substr(1, 1) + "X" + sig_line.substr(3),
                      "trusted comment: y", global_line),
       "invalid minisign signature: unsupported signature algorithm"},
      {signature_file("untrusted comment: x", sig_line, "trusted comment: y", "*" + global_line.substr(1)),
       "invalid minisign signature: the global signature is not base64"},
      {signature_file("untrusted comment: x", sig_line, "trusted comment: y", key_line),
       "invalid minisign signature: expected 64 global signature bytes, found 42"},
  };
  for (const auto& [text, message] : signatures) {
    auto result = minisign::parse_signature(text);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error(), message) << text;
  }
}

}  // namespace
