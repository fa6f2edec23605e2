#pragma once
// Per-user directories of the XDG base-directory convention: configuration in
// $XDG_CONFIG_HOME/<identifier>/ (default ~/.config), logs in $XDG_STATE_HOME/<identifier>/logs/
// (default ~/.local/state), web data in $XDG_DATA_HOME/<identifier>/ (default ~/.local/share) and its
// cache in $XDG_CACHE_HOME/<identifier>/ (default ~/.cache).
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
EnvLookup process_environment();

std::expected<std::filesystem::path, std::string> config_dir(std::string_view identifier,
                                                             const EnvLookup& env);
std::expected<std::filesystem::path, std::string> data_dir(std::string_view identifier, const EnvLookup& env);
std::expected<std::filesystem::path, std::string> cache_dir(std::string_view identifier,
                                                            const EnvLookup& env);
std::expected<std::filesystem::path, std::string> state_dir(std::string_view identifier,
                                                            const EnvLookup& env);
std::optional<std::filesystem::path> log_dir(std::string_view identifier, const EnvLookup& env);

}  // namespace shell
