/*
 * Turns grant sets written in JSON into the permissions one window holds, and answers checks
 * against them. read_grant_set validates one set, resolve_permissions merges the sets whose window
 * patterns match a label, and check_permission and check_url_scope query the merged result. Bad
 * input is reported as an error string instead of being skipped, so one wrong entry fails its
 * whole set. glob_match serves both window labels and URL patterns.
 */
#include "shell/grants.h"

#include "text.h"

namespace shell {
namespace {

// Accepts two spellings: a bare string, which carries no URLs, and an object with `grant` and an
// optional `urls` list. `set` is used only to name the grant set in error messages.
std::expected<Grant, std::string> read_grant(const nlohmann::json& value, std::string_view set) {
  if (value.is_string()) return Grant{value.get<std::string>(), {}};
  // The order of these tests matters: nlohmann's operator[] on a const object needs the key to
  // exist, so `contains` has to come first.
  if (!value.is_object() || !value.contains("grant") || !value["grant"].is_string())
    return std::unexpected(text::format("grant set `{}`: a grant is a name or an object with `grant`", set));
  Grant grant{value["grant"].get<std::string>(), {}};
  if (value.contains("urls")) {
    if (!value["urls"].is_array())
      return std::unexpected(text::format("grant set `{}`: `urls` of `{}` must be a list", set, grant.name));
    for (const auto& url : value["urls"]) {
      if (!url.is_string())
        return std::unexpected(
            text::format("grant set `{}`: `urls` of `{}` must hold strings", set, grant.name));
      grant.urls.push_back(url.get<std::string>());
    }
  }
  return grant;
}

}  // namespace

std::expected<GrantSet, std::string> read_grant_set(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected("a grant set must be an object");
  GrantSet set;
  if (!value.contains("identifier") || !value["identifier"].is_string())
    return std::unexpected("a grant set needs an `identifier`");
  // Read before the other members so that the messages below can name the set.
  set.identifier = value["identifier"].get<std::string>();
  if (!value.contains("windows") || !value["windows"].is_array())
    return std::unexpected(text::format("grant set `{}` needs a list of `windows`", set.identifier));
  for (const auto& label : value["windows"]) {
    if (!label.is_string())
      return std::unexpected(text::format("grant set `{}`: window labels are strings", set.identifier));
    set.windows.push_back(label.get<std::string>());
  }
  if (!value.contains("grants") || !value["grants"].is_array())
    return std::unexpected(text::format("grant set `{}` needs a list of `grants`", set.identifier));
  for (const auto& item : value["grants"]) {
    auto grant = read_grant(item, set.identifier);
    if (!grant) return std::unexpected(grant.error());
    set.grants.push_back(std::move(*grant));
  }
  return set;
}

// The result is the union over the matching sets. A set for other windows is skipped before its
// grants are looked at, so an unknown grant in it is not reported here.
std::expected<Permissions, std::string> resolve_permissions(std::span<const GrantSet> sets,
                                                            std::string_view window_label,
                                                            const PermissionCatalogue& catalogue) {
  Permissions out;
  for (const GrantSet& set : sets) {
    bool applies = false;
    // A set with an empty `windows` list applies to no window.
    for (const auto& label : set.windows) applies = applies || glob_match(label, window_label);
    if (!applies) continue;
    for (const Grant& grant : set.grants) {
      // Default sets are looked up before single permissions, so a name present in both is
      // expanded as a set.
      if (auto it = catalogue.default_sets.find(grant.name); it != catalogue.default_sets.end()) {
        if (!grant.urls.empty())
          return std::unexpected(
              text::format("grant set `{}`: the set `{}` takes no URL scope", set.identifier, grant.name));
        out.allowed.insert(it->second.begin(), it->second.end());
        continue;
      }
      if (!catalogue.permissions.contains(grant.name))
        return std::unexpected(
            text::format("grant set `{}`: unknown grant `{}`", set.identifier, grant.name));
      out.allowed.insert(grant.name);
      // Patterns add up when several sets grant the same permission. A permission granted without
      // URLs gets no entry here, and check_url_scope then refuses every URL for it.
      if (!grant.urls.empty()) {
        auto& scope = out.url_scopes[grant.name];
        scope.insert(scope.end(), grant.urls.begin(), grant.urls.end());
      }
    }
  }
  return out;
}

// The name is compared exactly, without wildcards. `command` and `window_label` only shape the
// message; the window was already accounted for when `permissions` was resolved.
std::expected<void, std::string> check_permission(const Permissions& permissions, std::string_view command,
                                                  std::string_view permission,
                                                  std::string_view window_label) {
  if (permissions.allowed.contains(std::string(permission))) return {};
  return std::unexpected(
      text::format("{} not allowed: window `{}` holds no grant `{}`", command, window_label, permission));
}

// Only `*` is special; it matches any run of characters, including none and including slashes. The
// whole text must match, and case counts.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtrack point: linear in practice, no recursion.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    // Tested before the literal comparison, so a `*` in the text cannot use up the wildcard. The
    // star first matches nothing, and each later mismatch lets it take one more character: with
    // `a*b` and `axbb`, `mark` moves from 1 to 3 before the last `b` fits.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Consults only the URL patterns, not `allowed`. One matching pattern is enough, and a permission
// without an entry is refused.
std::expected<void, std::string> check_url_scope(const Permissions& permissions, std::string_view permission,
                                                 std::string_view url) {
  if (auto it = permissions.url_scopes.find(std::string(permission)); it != permissions.url_scopes.end()) {
    for (const auto& pattern : it->second)
      if (glob_match(pattern, url)) return {};
  }
  return std::unexpected(text::format("not allowed to open url {}", url));
}

}  // namespace shell
