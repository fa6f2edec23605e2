#pragma once
// Permission grants for the shell's built-in commands, per window. A grant set names windows and
// grants; a grant is a permission ("window:set-theme"), a plugin's default set ("core:default"), or a
// permission with a URL scope ({"grant": "opener:open-url", "urls": ["https://*"]}). The host's own
// commands need no grant. Pure: no GTK.
#include <nlohmann/json.hpp>

#include <expected>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Grant {
  std::string name;
  std::vector<std::string> urls;  // URL patterns ('*' matches any run of characters); empty: no scope
};

struct GrantSet {
  std::string identifier;
  std::vector<std::string> windows;  // window labels the set applies to
  std::vector<Grant> grants;
};

std::expected<GrantSet, std::string> read_grant_set(const nlohmann::json& value);

// What the known permissions are: every permission, and each plugin's default set.
struct PermissionCatalogue {
  std::set<std::string> permissions;
  std::map<std::string, std::vector<std::string>> default_sets;  // "core:default" → permissions
};

// The permissions one window holds, with the URL scopes of scoped ones.
struct Permissions {
  std::set<std::string> allowed;
  std::map<std::string, std::vector<std::string>> url_scopes;
};

// Expands the sets that apply to `window_label`; an unknown grant name is an error.
std::expected<Permissions, std::string> resolve_permissions(std::span<const GrantSet> sets,
                                                            std::string_view window_label,
                                                            const PermissionCatalogue& catalogue);

// Whether `command` (needing `permission`) may run in `window_label`; the error names the command.
std::expected<void, std::string> check_permission(const Permissions& permissions, std::string_view command,
                                                  std::string_view permission, std::string_view window_label);

// '*' matches any run of characters (also none); every other character matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

// Whether `url` (normalised by the caller) matches one of the patterns of `permission`'s scope. A
// permission without a scope allows nothing here.
std::expected<void, std::string> check_url_scope(const Permissions& permissions, std::string_view permission,
                                                 std::string_view url);

}  // namespace shell
