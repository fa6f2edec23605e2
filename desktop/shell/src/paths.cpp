#include "shell/paths.h"

#include <cstdlib>

namespace shell {
namespace {

// $name when it holds an absolute path (the XDG rule: relative values are ignored), else $HOME/fallback.
std::expected<std::filesystem::path, std::string> base_dir(const EnvLookup& env, std::string_view name,
                                                           std::string_view fallback) {
  if (auto value = env(name); value && !value->empty() && std::filesystem::path(*value).is_absolute())
    return std::filesystem::path(*value);
  auto home = env("HOME");
  if (!home || home->empty() || !std::filesystem::path(*home).is_absolute())
    return std::unexpected("unable to resolve the home directory: HOME is not set");
  return std::filesystem::path(*home) / fallback;
}

}  // namespace

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

std::expected<std::filesystem::path, std::string> config_dir(std::string_view identifier,
                                                             const EnvLookup& env) {
  auto base = base_dir(env, "XDG_CONFIG_HOME", ".config");
  if (!base) return base;
  return *base / identifier;
}

std::expected<std::filesystem::path, std::string> data_dir(std::string_view identifier,
                                                           const EnvLookup& env) {
  auto base = base_dir(env, "XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / identifier;
}

std::expected<std::filesystem::path, std::string> cache_dir(std::string_view identifier,
                                                            const EnvLookup& env) {
  auto base = base_dir(env, "XDG_CACHE_HOME", ".cache");
  if (!base) return base;
  return *base / identifier;
}

std::expected<std::filesystem::path, std::string> state_dir(std::string_view identifier,
                                                            const EnvLookup& env) {
  auto base = base_dir(env, "XDG_STATE_HOME", ".local/state");
  if (!base) return base;
  return *base / identifier;
}

// Logs are state: kept between runs, but not data the user would back up or carry to another machine.
// A log that an older version left in the data folder stays where it is.
std::optional<std::filesystem::path> log_dir(std::string_view identifier, const EnvLookup& env) {
  auto state = state_dir(identifier, env);
  if (!state) return std::nullopt;
  return *state / "logs";
}

}  // namespace shell
