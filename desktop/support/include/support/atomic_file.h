#pragma once
// Replacing a file's contents so that readers and crashes only ever see the old text or the new one.
#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace atomic_file {

// Writes up to `size` bytes to `fd`: the count written, or -1 with errno set (the contract of ::write).
// Tests pass one that fails part-way.
using WriteFn = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

// Writes `contents` to a new temporary file in the same folder as `path`, flushes it to disk and
// renames it over `path` (then flushes the folder). A new file gets mode 0666 before the umask, an
// existing one keeps its mode; a symbolic link keeps pointing at the file it names, which is replaced.
// On failure the temporary file is removed, `path` is untouched, and the error is the system's text.
// The folder must exist.
std::expected<void, std::string> replace(const std::filesystem::path& path, std::string_view contents,
                                         const WriteFn& write = {});

}  // namespace atomic_file
