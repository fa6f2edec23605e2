/*
 * Reduces a suggested download name to one plain file name, and numbers it for when that name is
 * taken.
 */
#include "shell/downloads.h"

#include "text.h"

namespace shell {

std::string safe_file_name(std::string_view suggested) {
  if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
    suggested.remove_prefix(slash + 1);
  std::string name;
  for (unsigned char c : suggested)
    if (c >= 0x20 && c != 0x7f) name.push_back(static_cast<char>(c));
  // Blanks at either end would make a name that looks like another one.
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Covers an empty name as well as "." and "..", which mean directories.
  if (name.find_first_not_of('.') == std::string::npos) return "download";
  return name;
}

std::string numbered_file_name(std::string_view name, unsigned n) {
  if (n <= 1) return std::string(name);
  auto dot = name.rfind('.');
  // A leading dot starts no extension: ".profile" becomes ".profile (2)", while "a.tar.gz" becomes
  // "a.tar (2).gz".
  if (dot == std::string_view::npos || dot == 0) return text::format("{} ({})", name, n);
  return text::format("{} ({}){}", name.substr(0, dot), n, name.substr(dot));
}

}  // namespace shell
