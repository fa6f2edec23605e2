#pragma once
// POSIX path operations on text, as the page's scripts know them from Node's `path.posix`: nothing
// here touches the file system. Pure.
#include <span>
#include <string>
#include <string_view>

namespace shell::path {

// "." and empty segments dropped, ".." applied; a trailing "/" kept; "" becomes ".".
std::string normalize(std::string_view path);
// The non-empty parts joined with "/", normalised; "." when all are empty.
std::string join(std::span<const std::string> parts);
// An absolute, normalised path: the parts from the right until one is absolute, on top of `cwd`.
std::string resolve(std::span<const std::string> parts, std::string_view cwd);
std::string dirname(std::string_view path);
// The last segment; `ext` cut from its end when it ends with it.
std::string basename(std::string_view path, std::string_view ext = {});
// From the last "." of the last segment on; "" when it has none or only a leading one.
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);

}  // namespace shell::path
