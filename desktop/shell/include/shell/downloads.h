#pragma once
// Names for downloaded files: what the server suggests made safe for one folder, and the numbered
// alternatives for a name that is taken. Pure.
#include <string>
#include <string_view>

namespace shell {

// The last path segment of `suggested` with control characters dropped; "download" when nothing
// usable is left ("", ".", "..", only dots or blanks).
std::string safe_file_name(std::string_view suggested);

// The name with " (n)" before its extension: "name (2).zip"; n 1 gives the name itself. A leading dot
// does not start an extension (".profile (2)").
std::string numbered_file_name(std::string_view name, unsigned n);

}  // namespace shell
