/*
 * Works on '/'-separated paths purely as text, without looking at the file system. normalize, join
 * and resolve all rely on normalize_segments to apply "." and ".."; dirname, basename and extname
 * instead scan from the end and pass over trailing slashes.
 */
#include "shell/path_ops.h"

#include <vector>

namespace shell::path {
namespace {

// The segments of `path` with "." and ".." applied; ".." above the start stays for relative paths.
std::string normalize_segments(std::string_view path, bool absolute) {
  // The segments are views into `path`, whose text must stay in place until they are joined.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view segment = path.substr(i, slash - i);
    i = slash + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." removes a real segment but never another "..": the relative "../a/../../b" becomes
      // "../../b". In an absolute path a ".." with nothing to remove is dropped, so "/../b"
      // becomes "/b".
      if (!out.empty() && out.back() != "..")
        out.pop_back();
      else if (!absolute)
        out.push_back(segment);
      continue;
    }
    out.push_back(segment);
  }
  std::string joined;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k) joined.push_back('/');
    joined += out[k];
  }
  return joined;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  bool absolute = is_absolute(path);
  bool trailing = path.back() == '/';
  std::string out = normalize_segments(path, absolute);
  // All segments cancelled out: "a/.." gives "." and "a/../" gives "./".
  if (out.empty()) {
    if (absolute) return "/";
    return trailing ? "./" : ".";
  }
  if (trailing) out.push_back('/');
  return absolute ? "/" + out : out;
}

// Empty parts add no slash, and ".." reaches across parts: "a", "", "../b" gives "b".
std::string join(std::span<const std::string> parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined.push_back('/');
    joined += part;
  }
  return joined.empty() ? "." : normalize(joined);
}

// Goes from the last part to the first and stops at an absolute one: "/x", "/a", "../b" gives "/b"
// and never reads "/x". `cwd` counts only when no part is absolute; it should be absolute itself,
// since the result gets a leading slash regardless.
std::string resolve(std::span<const std::string> parts, std::string_view cwd) {
  std::string resolved;
  bool absolute = false;
  for (std::size_t i = parts.size(); i-- > 0 && !absolute;) {
    if (parts[i].empty()) continue;
    resolved = resolved.empty() ? parts[i] : parts[i] + "/" + resolved;
    absolute = is_absolute(parts[i]);
  }
  if (!absolute) resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
  std::string out = normalize_segments(resolved, true);
  return "/" + out;
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  bool root = path.front() == '/';
  std::size_t end = std::string_view::npos;
  bool matched_slash = true;
  // Index 0 is left out, so "/a" finds no end and yields "/" through the root case, while "a/b//"
  // yields "a".
  for (std::size_t i = path.size() - 1; i >= 1; --i) {
    if (path[i] == '/') {
      if (!matched_slash) {
        end = i;
        break;
      }
    } else {
      matched_slash = false;
    }
  }
  if (end == std::string_view::npos) return root ? "/" : ".";
  if (root && end == 1) return "//";
  return std::string(path.substr(0, end));
}

std::string basename(std::string_view path, std::string_view ext) {
  std::size_t start = 0;
  std::ptrdiff_t end = -1;
  bool matched_slash = true;
  // Matches `ext` backwards against the end of the name: "x.txt" with ".txt" gives "x". At the
  // first mismatch the whole name is kept, so "a.txt" with ".md" stays "a.txt".
  if (!ext.empty() && ext.size() <= path.size()) {
    if (ext == path) return "";
    std::ptrdiff_t ext_index = static_cast<std::ptrdiff_t>(ext.size()) - 1;
    std::ptrdiff_t first_non_slash_end = -1;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(path.size()) - 1; i >= 0; --i) {
      char c = path[i];
      if (c == '/') {
        if (!matched_slash) {
          start = i + 1;
          break;
        }
        continue;
      }
      if (first_non_slash_end == -1) {
        matched_slash = false;
        first_non_slash_end = i + 1;
      }
      if (ext_index >= 0) {
        if (c == ext[ext_index]) {
          if (--ext_index == -1) end = i;
        } else {
          ext_index = -1;
          end = first_non_slash_end;
        }
      }
    }
    // The suffix took up the whole name, so it is kept: "a/.txt" with ".txt" gives ".txt".
    if (static_cast<std::ptrdiff_t>(start) == end)
      end = first_non_slash_end;
    else if (end == -1)
      end = static_cast<std::ptrdiff_t>(path.size());
    if (end < static_cast<std::ptrdiff_t>(start)) return "";
    return std::string(path.substr(start, end - start));
  }
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(path.size()) - 1; i >= 0; --i) {
    if (path[i] == '/') {
      if (!matched_slash) {
        start = i + 1;
        break;
      }
    } else if (end == -1) {
      matched_slash = false;
      end = i + 1;
    }
  }
  if (end == -1) return "";
  return std::string(path.substr(start, end - start));
}

std::string extname(std::string_view path) {
  std::ptrdiff_t start_dot = -1, start_part = 0, end = -1;
  bool matched_slash = true;
  // 0 while no character before the last dot has been seen, 1 when the latest one seen was another
  // dot, -1 when it was something else.
  int pre_dot_state = 0;
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(path.size()) - 1; i >= 0; --i) {
    char c = path[i];
    if (c == '/') {
      if (!matched_slash) {
        start_part = i + 1;
        break;
      }
      continue;
    }
    if (end == -1) {
      matched_slash = false;
      end = i + 1;
    }
    if (c == '.') {
      if (start_dot == -1)
        start_dot = i;
      else if (pre_dot_state != 1)
        pre_dot_state = 1;
    } else if (start_dot != -1) {
      pre_dot_state = -1;
    }
  }
  // A name that only starts with a dot, such as ".bashrc", has no extension, nor has "..".
  // "a.tar.gz" gives ".gz" and "a." gives ".".
  if (start_dot == -1 || end == -1 || pre_dot_state == 0 ||
      (pre_dot_state == 1 && start_dot == end - 1 && start_dot == start_part + 1))
    return "";
  return std::string(path.substr(start_dot, end - start_dot));
}

}  // namespace shell::path
