#pragma once
// Semantic versions (SemVer 2.0.0) and their precedence, for comparing a release with the running build.
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace shell::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after '-'
  std::string build;                     // after '+'; plays no part in precedence
};

std::expected<Version, std::string> parse_version(std::string_view text);

// Precedence: the numeric core, then a pre-release below its release, then the pre-release
// identifiers one by one (numeric ones by value and below alphanumeric ones, which compare in ASCII
// order), the longer list above a prefix of it. Versions that differ only in build metadata are
// equivalent.
std::weak_ordering compare_precedence(const Version& a, const Version& b);

}  // namespace shell::updater
