#pragma once
// The WHATWG Encoding Standard's encodings and their labels ("get an encoding").
#include <optional>
#include <string_view>

namespace encoding_labels {

enum class Encoding {
  utf_8,
  ibm866,
  iso_8859_2,
  iso_8859_3,
  iso_8859_4,
  iso_8859_5,
  iso_8859_6,
  iso_8859_7,
  iso_8859_8,
  iso_8859_8_i,
  iso_8859_10,
  iso_8859_13,
  iso_8859_14,
  iso_8859_15,
  iso_8859_16,
  koi8_r,
  koi8_u,
  macintosh,
  windows_874,
  windows_1250,
  windows_1251,
  windows_1252,
  windows_1253,
  windows_1254,
  windows_1255,
  windows_1256,
  windows_1257,
  windows_1258,
  x_mac_cyrillic,
  gbk,
  gb18030,
  big5,
  euc_jp,
  iso_2022_jp,
  shift_jis,
  euc_kr,
  replacement,
  utf_16be,
  utf_16le,
  x_user_defined,
};

// The encoding's name as the standard writes it ("UTF-8", "windows-1252", "Shift_JIS", …).
std::string_view name(Encoding encoding);

// "Get an encoding": ASCII white space around the label is removed and letters compare without
// case; nullopt when the label names no encoding.
std::optional<Encoding> lookup(std::string_view label);

}  // namespace encoding_labels
