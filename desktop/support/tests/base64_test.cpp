#include "support/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using base64::Alphabet;
using base64::Padding;

std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

struct EncodeCase {
  std::string bytes;
  std::string standard;
  std::string url_safe_unpadded;
};

TEST(Base64, EncodesInEveryVariant) {
  // RFC 4648's vectors, and bytes that differ between the two alphabets (0xfb 0xff → "+/" or "-_").
  const EncodeCase cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff", "+/8=", "-_8"},
      {"\xff\xff\xfe", "///+", "___-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standard);
    EXPECT_EQ(base64::encode(c.bytes), c.standard);
    EXPECT_EQ(base64::encode(c.bytes, Alphabet::url_safe, Padding::without), c.url_safe_unpadded);
    std::string standard_unpadded = c.standard.substr(0, c.standard.find('='));
    EXPECT_EQ(base64::encode(c.bytes, Alphabet::standard, Padding::without), standard_unpadded);
    std::string url_safe_padded = c.url_safe_unpadded + c.standard.substr(standard_unpadded.size());
    EXPECT_EQ(base64::encode(c.bytes, Alphabet::url_safe, Padding::with), url_safe_padded);
  }
}

TEST(Base64, DecodesWhatItEncodes) {
  std::mt19937 random(7);
  for (std::size_t length = 0; length < 70; ++length) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    auto decoded = base64::decode(base64::encode(bytes));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, bytes);
  }
  EXPECT_EQ(as_string(base64::decode("+/8=").value()), "\xfb\xff");
}

struct DecodeFault {
  std::string text;
  std::string error;
};

TEST(Base64, DecodingIsStrictAndSaysWhatIsWrong) {
  const DecodeFault cases[] = {
      // Characters outside the standard alphabet, white space included, wherever they are.
      {"Zm9v*mFy", "invalid character '*' at offset 4"},
      {"Zm9v\nYmFy", "invalid byte 0x0A at offset 4"},
      {" Zm9v", "invalid byte 0x20 at offset 0"},
      {"Zm9vYmFy\r\n", "invalid byte 0x0D at offset 8"},
      {"Zm9-", "invalid character '-' at offset 3"},
      {"Zm9_", "invalid character '_' at offset 3"},
      {"Zm\xc3\xa9", "invalid byte 0xC3 at offset 2"},
      {std::string("Zm\0v", 4), "invalid byte 0x00 at offset 2"},
      // Whole groups of four are required, the last one padded.
      {"Zg", "invalid length 2 (not a multiple of 4)"},
      {"Zm9vYmE", "invalid length 7 (not a multiple of 4)"},
      {"Zm9vY", "invalid length 5 (not a multiple of 4)"},
      {"Zg===", "invalid length 5 (not a multiple of 4)"},
      // Padding only at the end of the last group, and at most two of it.
      {"Zg==Zm9v", "invalid padding at offset 2"},
      {"Zm=v", "invalid padding at offset 2"},
      {"Z===", "invalid padding at offset 1"},
      {"====", "invalid padding at offset 0"},
      // The last character may not carry bits that belong to no byte.
      {"Zh==", "invalid last character 'h' at offset 1 (its unused bits are set)"},
      {"Zm9=", "invalid last character '9' at offset 2 (its unused bits are set)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = base64::decode(c.text);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), c.error);
  }
}

}  // namespace
