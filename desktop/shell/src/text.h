/*
 * Builds messages from a pattern and a list of values. format turns every argument into text
 * through the append overloads before it reads the pattern, so placeholders only pick finished
 * pieces, and one piece can serve several of them. A pattern that doesn't fit its arguments is not
 * reported: a placeholder without an argument yields no text, and an unclosed brace is copied with
 * the rest of the pattern.
 */
#pragma once
// A small "{}" formatter for messages (this toolchain's library has no std::format): "{}" takes the
// next argument, "{N}" argument N, "{{" and "}}" are braces. Arguments: text, integers, floating
// point numbers, characters and booleans.
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace shell::text {

inline void append(std::string& out, std::string_view value) { out += value; }
inline void append(std::string& out, const char* value) { out += value ? value : ""; }
inline void append(std::string& out, const std::string& value) { out += value; }
inline void append(std::string& out, char value) { out.push_back(value); }
inline void append(std::string& out, bool value) { out += value ? "true" : "false"; }
template <class T>
requires(std::integral<T> && !std::same_as<T, char> && !std::same_as<T, bool>) void append(std::string& out,
                                                                                           T value) {
  // A 64-bit integer takes at most 20 characters with its sign, so the result of to_chars needs no
  // error check.
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}
template <std::floating_point T>
void append(std::string& out, T value) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

template <class... Args>
std::string format(std::string_view pattern, const Args&... args) {
  // An array can't have length zero, so a call without arguments still gets one unused piece.
  std::string pieces[sizeof...(Args) > 0 ? sizeof...(Args) : 1];
  std::size_t index = 0;
  ((append(pieces[index++], args)), ...);
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out.push_back('{');
      ++i;
    } else if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out.push_back('}');
      ++i;
    } else if (c == '{') {
      std::size_t close = pattern.find('}', i);
      if (close == std::string_view::npos) {
        out += pattern.substr(i);
        break;
      }
      std::string_view spec = pattern.substr(i + 1, close - i - 1);
      // The count also advances for a numbered placeholder: in "{1}{}" the second one takes
      // argument 1, not 0.
      std::size_t which = next++;
      if (!spec.empty()) std::from_chars(spec.data(), spec.data() + spec.size(), which);
      if (which < sizeof...(Args)) out += pieces[which];
      i = close;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// `text` with every `from` replaced by `to`; an empty `from` leaves it as it is.
inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  // The search goes on behind the inserted text, so replacing "a" with "aa" ends.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace shell::text
