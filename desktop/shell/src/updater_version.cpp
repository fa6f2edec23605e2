/*
 * Parses semantic versions and orders them by precedence. parse_version cuts the text from the
 * right, first the build part and then the pre-release, and needs exactly three numbers in what is
 * left. compare_precedence relies on the parser having refused leading zeros, because numeric
 * pre-release identifiers stay text and are compared by length first. Build metadata is stored but
 * takes no part in the order.
 */
#include "shell/updater_version.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

namespace shell::updater {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_numeric(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric identifier: digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> numeric_value(std::string_view s) {
  if (!is_numeric(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so nothing wraps: after 1844674407370955161 a digit 5 still fits
    // and gives the 64-bit maximum, while a 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Empty parts are kept, so that callers can refuse them: `1..2` gives three parts and an empty
// text gives one. The parts are views into the caller's text.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    s.remove_prefix(dot + 1);
  }
}

bool valid_identifiers(std::string_view s) {
  for (auto part : split_dots(s)) {
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) return false;
  }
  return true;
}

// A numeric identifier ranks below one with letters. `9` comes before `10` because it is shorter;
// plain text order would put it after.
std::weak_ordering compare_identifiers(const std::string& a, const std::string& b) {
  bool a_numeric = is_numeric(a);
  bool b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    // Equal-length digit strings without leading zeros compare like their values.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  if (a_numeric != b_numeric) return a_numeric ? std::weak_ordering::less : std::weak_ordering::greater;
  return a <=> b;
}

}  // namespace

std::expected<Version, std::string> parse_version(std::string_view text) {
  auto invalid = [&] { return std::unexpected("`" + std::string(text) + "` is not a semantic version"); };
  std::string_view rest = text;
  Version version;

  // The build part goes first because it may hold a dash: `1.0.0+a-b` has no pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    auto build = rest.substr(plus + 1);
    if (!valid_identifiers(build)) return invalid();
    version.build = build;
    rest = rest.substr(0, plus);
  }
  // Only the first dash separates, so `1.0.0-rc-1` has the single identifier `rc-1`.
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    auto pre_release = rest.substr(dash + 1);
    if (!valid_identifiers(pre_release)) return invalid();
    for (auto part : split_dots(pre_release)) {
      if (is_numeric(part) && part.size() > 1 && part.front() == '0') return invalid();
      version.pre_release.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  auto core = split_dots(rest);
  if (core.size() != 3) return invalid();
  auto major = numeric_value(core[0]);
  auto minor = numeric_value(core[1]);
  auto patch = numeric_value(core[2]);
  if (!major || !minor || !patch) return invalid();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

// For example 1.0.0-alpha < 1.0.0-alpha.1 < 1.0.0-beta < 1.0.0. When all shared identifiers are
// equal, the longer list ranks higher.
std::weak_ordering compare_precedence(const Version& a, const Version& b) {
  if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) {
    return order;
  }
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // A release ranks above any of its pre-releases.
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  auto count = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (auto order = compare_identifiers(a.pre_release[i], b.pre_release[i]); order != 0) return order;
  }
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace shell::updater
