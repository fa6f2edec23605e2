/*
 * Maps the many labels by which an encoding is called to one Encoding value, and that value back
 * to a single canonical name. The label table is written in groups for the reader but sorted at
 * compile time, so a lookup is a binary search with no setup at run time. A lookup trims and
 * lowers its input first, which is why the table holds lower case only. Going from a name to its
 * value gives the same encoding again, but going from a label to a name usually loses the spelling
 * that was used.
 */
#include "support/encoding_labels.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace encoding_labels {
namespace {

using enum Encoding;

// The label is a view of a string literal, which lives as long as the program, so copying or
// sorting entries leaves the views valid.
struct Label {
  std::string_view label;
  Encoding encoding;
};

// Every label of the Encoding Standard, lower case, sorted by label for a binary search.
constexpr auto make_labels() {
  // New entries may go anywhere, since the size is deduced and the order is fixed below, but they
  // must be in lower case: lookup lowers its input, so "Latin1" in this table could never match.
  // Each label may appear once only, because lookup returns the first match and the sort does not
  // promise which of two equal labels comes first. Several labels deliberately lead to a broader
  // encoding than they name: "ascii" and "iso-8859-1" to windows_1252, "iso-8859-9" to
  // windows_1254, "gb2312" to gbk.
  std::array labels = std::to_array<Label>({
      // UTF-8
      {"unicode-1-1-utf-8", utf_8},
      {"unicode11utf8", utf_8},
      {"unicode20utf8", utf_8},
      {"utf-8", utf_8},
      {"utf8", utf_8},
      {"x-unicode20utf8", utf_8},
      // Legacy single-byte encodings
      {"866", ibm866},
      {"cp866", ibm866},
      {"csibm866", ibm866},
      {"ibm866", ibm866},
      {"csisolatin2", iso_8859_2},
      {"iso-8859-2", iso_8859_2},
      {"iso-ir-101", iso_8859_2},
      {"iso8859-2", iso_8859_2},
      {"iso88592", iso_8859_2},
      {"iso_8859-2", iso_8859_2},
      {"iso_8859-2:1987", iso_8859_2},
      {"l2", iso_8859_2},
      {"latin2", iso_8859_2},
      {"csisolatin3", iso_8859_3},
      {"iso-8859-3", iso_8859_3},
      {"iso-ir-109", iso_8859_3},
      {"iso8859-3", iso_8859_3},
      {"iso88593", iso_8859_3},
      {"iso_8859-3", iso_8859_3},
      {"iso_8859-3:1988", iso_8859_3},
      {"l3", iso_8859_3},
      {"latin3", iso_8859_3},
      {"csisolatin4", iso_8859_4},
      {"iso-8859-4", iso_8859_4},
      {"iso-ir-110", iso_8859_4},
      {"iso8859-4", iso_8859_4},
      {"iso88594", iso_8859_4},
      {"iso_8859-4", iso_8859_4},
      {"iso_8859-4:1988", iso_8859_4},
      {"l4", iso_8859_4},
      {"latin4", iso_8859_4},
      {"csisolatincyrillic", iso_8859_5},
      {"cyrillic", iso_8859_5},
      {"iso-8859-5", iso_8859_5},
      {"iso-ir-144", iso_8859_5},
      {"iso8859-5", iso_8859_5},
      {"iso88595", iso_8859_5},
      {"iso_8859-5", iso_8859_5},
      {"iso_8859-5:1988", iso_8859_5},
      {"arabic", iso_8859_6},
      {"asmo-708", iso_8859_6},
      {"csiso88596e", iso_8859_6},
      {"csiso88596i", iso_8859_6},
      {"csisolatinarabic", iso_8859_6},
      {"ecma-114", iso_8859_6},
      {"iso-8859-6", iso_8859_6},
      {"iso-8859-6-e", iso_8859_6},
      {"iso-8859-6-i", iso_8859_6},
      {"iso-ir-127", iso_8859_6},
      {"iso8859-6", iso_8859_6},
      {"iso88596", iso_8859_6},
      {"iso_8859-6", iso_8859_6},
      {"iso_8859-6:1987", iso_8859_6},
      {"csisolatingreek", iso_8859_7},
      {"ecma-118", iso_8859_7},
      {"elot_928", iso_8859_7},
      {"greek", iso_8859_7},
      {"greek8", iso_8859_7},
      {"iso-8859-7", iso_8859_7},
      {"iso-ir-126", iso_8859_7},
      {"iso8859-7", iso_8859_7},
      {"iso88597", iso_8859_7},
      {"iso_8859-7", iso_8859_7},
      {"iso_8859-7:1987", iso_8859_7},
      {"sun_eu_greek", iso_8859_7},
      {"csiso88598e", iso_8859_8},
      {"csisolatinhebrew", iso_8859_8},
      {"hebrew", iso_8859_8},
      {"iso-8859-8", iso_8859_8},
      {"iso-8859-8-e", iso_8859_8},
      {"iso-ir-138", iso_8859_8},
      {"iso8859-8", iso_8859_8},
      {"iso88598", iso_8859_8},
      {"iso_8859-8", iso_8859_8},
      {"iso_8859-8:1988", iso_8859_8},
      {"visual", iso_8859_8},
      {"csiso88598i", iso_8859_8_i},
      {"iso-8859-8-i", iso_8859_8_i},
      {"logical", iso_8859_8_i},
      {"csisolatin6", iso_8859_10},
      {"iso-8859-10", iso_8859_10},
      {"iso-ir-157", iso_8859_10},
      {"iso8859-10", iso_8859_10},
      {"iso885910", iso_8859_10},
      {"l6", iso_8859_10},
      {"latin6", iso_8859_10},
      {"iso-8859-13", iso_8859_13},
      {"iso8859-13", iso_8859_13},
      {"iso885913", iso_8859_13},
      {"iso-8859-14", iso_8859_14},
      {"iso8859-14", iso_8859_14},
      {"iso885914", iso_8859_14},
      {"csisolatin9", iso_8859_15},
      {"iso-8859-15", iso_8859_15},
      {"iso8859-15", iso_8859_15},
      {"iso885915", iso_8859_15},
      {"iso_8859-15", iso_8859_15},
      {"l9", iso_8859_15},
      {"iso-8859-16", iso_8859_16},
      {"cskoi8r", koi8_r},
      {"koi", koi8_r},
      {"koi8", koi8_r},
      {"koi8-r", koi8_r},
      {"koi8_r", koi8_r},
      {"koi8-ru", koi8_u},
      {"koi8-u", koi8_u},
      {"csmacintosh", macintosh},
      {"mac", macintosh},
      {"macintosh", macintosh},
      {"x-mac-roman", macintosh},
      {"dos-874", windows_874},
      {"iso-8859-11", windows_874},
      {"iso8859-11", windows_874},
      {"iso885911", windows_874},
      {"tis-620", windows_874},
      {"windows-874", windows_874},
      {"cp1250", windows_1250},
      {"windows-1250", windows_1250},
      {"x-cp1250", windows_1250},
      {"cp1251", windows_1251},
      {"windows-1251", windows_1251},
      {"x-cp1251", windows_1251},
      {"ansi_x3.4-1968", windows_1252},
      {"ascii", windows_1252},
      {"cp1252", windows_1252},
      {"cp819", windows_1252},
      {"csisolatin1", windows_1252},
      {"ibm819", windows_1252},
      {"iso-8859-1", windows_1252},
      {"iso-ir-100", windows_1252},
      {"iso8859-1", windows_1252},
      {"iso88591", windows_1252},
      {"iso_8859-1", windows_1252},
      {"iso_8859-1:1987", windows_1252},
      {"l1", windows_1252},
      {"latin1", windows_1252},
      {"us-ascii", windows_1252},
      {"windows-1252", windows_1252},
      {"x-cp1252", windows_1252},
      {"cp1253", windows_1253},
      {"windows-1253", windows_1253},
      {"x-cp1253", windows_1253},
      {"cp1254", windows_1254},
      {"csisolatin5", windows_1254},
      {"iso-8859-9", windows_1254},
      {"iso-ir-148", windows_1254},
      {"iso8859-9", windows_1254},
      {"iso88599", windows_1254},
      {"iso_8859-9", windows_1254},
      {"iso_8859-9:1989", windows_1254},
      {"l5", windows_1254},
      {"latin5", windows_1254},
      {"windows-1254", windows_1254},
      {"x-cp1254", windows_1254},
      {"cp1255", windows_1255},
      {"windows-1255", windows_1255},
      {"x-cp1255", windows_1255},
      {"cp1256", windows_1256},
      {"windows-1256", windows_1256},
      {"x-cp1256", windows_1256},
      {"cp1257", windows_1257},
      {"windows-1257", windows_1257},
      {"x-cp1257", windows_1257},
      {"cp1258", windows_1258},
      {"windows-1258", windows_1258},
      {"x-cp1258", windows_1258},
      {"x-mac-cyrillic", x_mac_cyrillic},
      {"x-mac-ukrainian", x_mac_cyrillic},
      // Legacy multi-byte Chinese (simplified)
      {"chinese", gbk},
      {"csgb2312", gbk},
      {"csiso58gb231280", gbk},
      {"gb2312", gbk},
      {"gb_2312", gbk},
      {"gb_2312-80", gbk},
      {"gbk", gbk},
      {"iso-ir-58", gbk},
      {"x-gbk", gbk},
      {"gb18030", gb18030},
      // Legacy multi-byte Chinese (traditional)
      {"big5", big5},
      {"big5-hkscs", big5},
      {"cn-big5", big5},
      {"csbig5", big5},
      {"x-x-big5", big5},
      // Legacy multi-byte Japanese
      {"cseucpkdfmtjapanese", euc_jp},
      {"euc-jp", euc_jp},
      {"x-euc-jp", euc_jp},
      {"csiso2022jp", iso_2022_jp},
      {"iso-2022-jp", iso_2022_jp},
      {"csshiftjis", shift_jis},
      {"ms932", shift_jis},
      {"ms_kanji", shift_jis},
      {"shift-jis", shift_jis},
      {"shift_jis", shift_jis},
      {"sjis", shift_jis},
      {"windows-31j", shift_jis},
      {"x-sjis", shift_jis},
      // Legacy multi-byte Korean
      {"cseuckr", euc_kr},
      {"csksc56011987", euc_kr},
      {"euc-kr", euc_kr},
      {"iso-ir-149", euc_kr},
      {"korean", euc_kr},
      {"ks_c_5601-1987", euc_kr},
      {"ks_c_5601-1989", euc_kr},
      {"ksc5601", euc_kr},
      {"ksc_5601", euc_kr},
      {"windows-949", euc_kr},
      // Legacy miscellaneous
      {"csiso2022kr", replacement},
      {"hz-gb-2312", replacement},
      {"iso-2022-cn", replacement},
      {"iso-2022-cn-ext", replacement},
      {"iso-2022-kr", replacement},
      {"replacement", replacement},
      {"unicodefffe", utf_16be},
      {"utf-16be", utf_16be},
      {"csunicode", utf_16le},
      {"iso-10646-ucs-2", utf_16le},
      {"ucs-2", utf_16le},
      {"unicode", utf_16le},
      {"unicodefeff", utf_16le},
      {"utf-16", utf_16le},
      {"utf-16le", utf_16le},
      {"x-user-defined", x_user_defined},
  });
  // Plain byte order, the same that lookup's search uses; the two must stay alike or the search
  // would miss entries. The '-' sorts before digits, digits before '_' and that before letters, so
  // "iso-8859-2" comes before "iso8859-2" and that before "iso_8859-2", with "866" ahead of them
  // all.
  std::ranges::sort(labels, {}, &Label::label);
  return labels;
}

// Being constexpr, the table is built and sorted by the compiler and cannot change afterwards, so
// threads can search it without a lock.
constexpr auto labels = make_labels();

// Form feed counts here, unlike in the HTTP whitespace of the charset code. Vertical tab and the
// no-break space do not, so a label wrapped in those is not found.
constexpr bool is_ascii_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

// The views returned point to literals and stay valid for the whole program. Each name, once
// lowered, is itself a label in the table for the same encoding, so lookup(name(encoding)) gives
// the encoding back; a new encoding needs a case here and a matching label to keep that true.
// There is no default, which lets a compiler that checks switches over enums point out an
// enumerator without a case.
std::string_view name(Encoding encoding) {
  switch (encoding) {
    case utf_8:
      return "UTF-8";
    case ibm866:
      return "IBM866";
    case iso_8859_2:
      return "ISO-8859-2";
    case iso_8859_3:
      return "ISO-8859-3";
    case iso_8859_4:
      return "ISO-8859-4";
    case iso_8859_5:
      return "ISO-8859-5";
    case iso_8859_6:
      return "ISO-8859-6";
    case iso_8859_7:
      return "ISO-8859-7";
    case iso_8859_8:
      return "ISO-8859-8";
    // Kept apart from ISO-8859-8 although both decode alike, because the label tells whether the
    // text is stored in logical or in visual order.
    case iso_8859_8_i:
      return "ISO-8859-8-I";
    case iso_8859_10:
      return "ISO-8859-10";
    case iso_8859_13:
      return "ISO-8859-13";
    case iso_8859_14:
      return "ISO-8859-14";
    case iso_8859_15:
      return "ISO-8859-15";
    case iso_8859_16:
      return "ISO-8859-16";
    case koi8_r:
      return "KOI8-R";
    case koi8_u:
      return "KOI8-U";
    case macintosh:
      return "macintosh";
    case windows_874:
      return "windows-874";
    case windows_1250:
      return "windows-1250";
    case windows_1251:
      return "windows-1251";
    // The result for "latin1", "us-ascii" and "iso-8859-1" too, so this name need not be the one a
    // sender wrote.
    case windows_1252:
      return "windows-1252";
    case windows_1253:
      return "windows-1253";
    case windows_1254:
      return "windows-1254";
    case windows_1255:
      return "windows-1255";
    case windows_1256:
      return "windows-1256";
    case windows_1257:
      return "windows-1257";
    case windows_1258:
      return "windows-1258";
    case x_mac_cyrillic:
      return "x-mac-cyrillic";
    // GBK and gb18030 keep separate names even though the charset code decodes both with one
    // converter.
    case gbk:
      return "GBK";
    case gb18030:
      return "gb18030";
    // These are not converter names: for this encoding the charset code opens "Big5-HKSCS", for
    // shift_jis "windows-31j" and for euc_kr "windows-949". The two lists cannot stand in for each
    // other.
    case big5:
      return "Big5";
    case euc_jp:
      return "EUC-JP";
    case iso_2022_jp:
      return "ISO-2022-JP";
    case shift_jis:
      return "Shift_JIS";
    case euc_kr:
      return "EUC-KR";
    // Labels such as "hz-gb-2312" and "iso-2022-kr" are known only in order to end here. That
    // differs from an unknown label, which falls back to UTF-8: here charset::decode gives one
    // U+FFFD for the whole input, unless a byte order mark overrides the encoding.
    case replacement:
      return "replacement";
    case utf_16be:
      return "UTF-16BE";
    // Labels that give no byte order, such as "utf-16", "unicode" and "ucs-2", also mean
    // little-endian, so "utf-16" comes back as "UTF-16LE".
    case utf_16le:
      return "UTF-16LE";
    case x_user_defined:
      return "x-user-defined";
  }
  // Reached only by a value that is none of the enumerators, for example one made by a cast.
  return "UTF-8";
}

// Finds the encoding for a label in any letter case and with whitespace around it: " Latin1\n" is
// trimmed and lowered to "latin1" and gives windows_1252. Whitespace inside a label is kept and
// prevents a match. An empty or blank label gives nullopt, as does an unknown one, and the choice
// of a fallback is left to the caller.
std::optional<Encoding> lookup(std::string_view label) {
  while (!label.empty() && is_ascii_whitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_ascii_whitespace(label.back())) label.remove_suffix(1);
  // A copy, because the view may point to memory that must not be changed.
  std::string lowered(label);
  // Lowers ASCII letters only, independent of the locale. Bytes from 0x80 up stay as they are and
  // cannot match, the table being pure ASCII.
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Gives the first label that is not less than the one sought, which is not yet a match: "utf-9"
  // lands on "utf8".
  auto found = std::ranges::lower_bound(labels, std::string_view(lowered), {}, &Label::label);
  // The end must be tested first, since a text such as "zzz" sorts after every label and there is
  // no entry to compare.
  if (found == labels.end() || found->label != lowered) return std::nullopt;
  return found->encoding;
}

}  // namespace encoding_labels
