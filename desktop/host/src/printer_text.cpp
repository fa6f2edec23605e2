// What goes to the CUPS tools and what is read from their output.
#include "printer.h"

#include <support/process.h>

#include <algorithm>
#include <cstdio>

namespace printer {

namespace {

// The length of the Unicode White_Space character at the start of `text`, or 0.
std::size_t white_space_length(std::string_view text) {
  if (text.empty()) return 0;
  // Plain char may be signed, and a byte such as 0xc2 would then compare as a negative number and
  // never match.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first == ' ' || (first >= 0x09 && first <= 0x0d)) return 1;
  if (first == 0xc2 && text.size() >= 2 && (byte(1) == 0x85 || byte(1) == 0xa0)) return 2;  // U+0085, U+00A0
  // The forms left to test are three bytes long, so a shorter text cannot start with one, and
  // byte(2) stays in range below.
  if (text.size() < 3) return 0;
  const unsigned char second = byte(1);
  const unsigned char third = byte(2);
  if (first == 0xe1 && second == 0x9a && third == 0x80) return 3;  // U+1680
  if (first == 0xe3 && second == 0x80 && third == 0x80) return 3;  // U+3000
  if (first == 0xe2 && second == 0x80) {
    // U+2000–U+200A, U+2028, U+2029, U+202F
    if ((third >= 0x80 && third <= 0x8a) || third == 0xa8 || third == 0xa9 || third == 0xaf) return 3;
  }
  if (first == 0xe2 && second == 0x81 && third == 0x9f) return 3;  // U+205F
  return 0;
}

// The length of the white space character that ends `text`, or 0.
std::size_t trailing_white_space_length(std::string_view text) {
  // The length found must equal the suffix tried. For " x" the two-byte suffix does start with a
  // space, but 1 is not 2, so nothing is cut. A final U+00A0 fails at length 1 (a0 alone) and
  // matches at length 2 (c2 a0).
  for (std::size_t length = 1; length <= std::min<std::size_t>(3, text.size()); ++length) {
    if (white_space_length(text.substr(text.size() - length)) == length) return length;
  }
  return 0;
}

// The text's words: maximal runs without white space.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  // npos means that no word is open. The words are views into `text` and stay valid only as long
  // as its buffer does.
  std::size_t start = std::string_view::npos;
  std::size_t i = 0;
  while (i < text.size()) {
    if (const std::size_t space = white_space_length(text.substr(i)); space > 0) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
      i += space;
    } else {
      if (start == std::string_view::npos) start = i;
      // Going on by one byte cannot split a character of valid UTF-8, since no white space form
      // starts with a continuation byte.
      ++i;
    }
  }
  // A word that runs to the end of the text has no white space after it to close it.
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

// Lines end at a line feed, with a carriage return before it removed; a final line feed starts no
// further line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a line feed the carriage return stays: "a\r\nb\r" gives "a" and "b\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

// Returns a view into the caller's text, not a copy. Text that is white space throughout is used
// up by the first loop and comes back empty.
std::string_view trim(std::string_view text) {
  while (const std::size_t n = white_space_length(text)) text.remove_prefix(n);
  while (const std::size_t n = trailing_white_space_length(text)) text.remove_suffix(n);
  return text;
}

std::string one_line(std::string_view text) {
  std::string out;
  for (const auto word : words(text)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::vector<std::string> lp_file_args(std::string_view queue, std::int64_t copies,
                                      const std::vector<std::string>& options,
                                      const std::filesystem::path& file) {
  // A count below 1 is passed as 1, so zero or a negative number still asks for one copy.
  std::vector<std::string> args = {"-d", std::string(queue), "-n",
                                   std::to_string(std::max<std::int64_t>(copies, 1))};
  for (const auto& option : options) {
    args.push_back("-o");
    args.push_back(option);
  }
  args.push_back(process::utf8_lossy(file.native()));
  return args;
}

std::optional<std::string> parse_lp_job_id(std::string_view lp_output) {
  const auto all = words(lp_output);
  // Takes the word after the first "is" that has one: "request id is Label-42 (1 file(s))" gives
  // "Label-42". The bound is written as i + 1 because size() - 1 would wrap around for an empty
  // list.
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i] != "is") continue;
    std::string_view id = all[i + 1];
    while (id.ends_with('.')) id.remove_suffix(1);
    return std::string(id);
  }
  return std::nullopt;
}

std::string lpstat_job_block(std::string_view lpstat_output, std::string_view job_id) {
  // The space closes the id, so that job Label-4 does not match the line of Label-42.
  const std::string prefix = std::string(job_id) + " ";
  std::vector<std::string_view> block;
  for (const auto line : lines(lpstat_output)) {
    if (line.starts_with(prefix)) {
      // A later header for the same job starts the block again.
      block.assign(1, line);
      continue;
    }
    if (block.empty()) continue;
    // The block is the header and the tab-indented lines right after it. A blank line, one holding
    // just a tab, or another job's header ends it.
    if (trim(line).empty() || !line.starts_with('\t')) break;
    block.push_back(line);
  }
  std::string out;
  for (const auto line : block) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

std::vector<SystemPrinter> parse_system_printers(std::string_view lpstat_output) {
  std::vector<SystemPrinter> printers;
  for (const auto line : lines(lpstat_output)) {
    const auto name = trim(line);
    if (!name.empty()) printers.push_back({std::string(name)});
  }
  return printers;
}

std::string string_literal(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    unsigned code = 0;
    if (byte < 0x20 || byte == 0x7f) {
      code = byte;
    } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      code = static_cast<unsigned char>(text[++i]);  // the C1 controls U+0080–U+009F
    } else {
      out += static_cast<char>(byte);
      continue;
    }
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\u{%x}", code);
    out += escape;
  }
  out += '"';
  return out;
}

}  // namespace printer
