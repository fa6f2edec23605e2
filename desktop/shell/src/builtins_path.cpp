// Base directories (XDG) and path operations on text.
#include "builtin_args.h"
#include "builtins.h"
#include "shell/path_ops.h"
#include "shell/paths.h"
#include "text.h"

#include <filesystem>
#include <optional>

namespace shell {
namespace {

namespace fs = std::filesystem;

// Finds base directories from the environment, the XDG settings and the running executable, and
// does path arithmetic on text. resolve_directory passes a name to base_directory, which has three
// outcomes: a path, nothing when the system has none, or an error for an unknown name. The
// handlers read their arguments first, respond at once with the first error, and otherwise leave
// the text work to the path functions. No state is kept here between calls.
struct UserDir {
  GUserDirectory which;
  const char* fallback;  // below the home folder, the xdg-user-dirs default
};

// An XDG user directory from user-dirs.dirs, else its usual folder in the home folder.
std::optional<fs::path> user_dir(UserDir dir) {
  if (const char* configured = g_get_user_special_dir(dir.which)) return fs::path(configured);
  auto home = process_environment()("HOME");
  // With HOME empty the join would give a relative path such as Downloads, which depends on the
  // working directory, so an empty value counts as unset.
  if (!home || home->empty()) return std::nullopt;
  return fs::path(*home) / dir.fallback;
}

// The variable counts only when it holds an absolute path; a relative value is passed over as if
// unset. With HOME=/home/u and no XDG_BIN_HOME, the fallback .local/bin gives /home/u/.local/bin.
std::optional<fs::path> env_dir(const char* name, std::string_view fallback) {
  auto env = process_environment();
  if (auto value = env(name); value && fs::path(*value).is_absolute()) return fs::path(*value);
  auto home = env("HOME");
  // An empty fallback means there is no second choice: for the name home, a relative HOME ends
  // here with nothing instead of being returned after all.
  if (!home || home->empty() || fallback.empty()) return std::nullopt;
  return fs::path(*home) / fallback;
}

// Drops the error text, so a failed lookup becomes nothing and resolve_directory reports a missing
// directory, not an invalid argument.
std::optional<fs::path> optional(std::expected<fs::path, std::string> value) {
  return value ? std::optional<fs::path>(*value) : std::nullopt;
}

std::optional<fs::path> executable_dir() {
  // The link names the running binary, so /opt/demo/bin/shell gives /opt/demo/bin whatever the
  // working directory is.
  g_autofree char* link = g_file_read_link("/proc/self/exe", nullptr);
  if (!link) return std::nullopt;
  return fs::path(link).parent_path();
}

// The directory a name stands for; nothing when the system has none, an error for an unknown name.
std::expected<std::optional<fs::path>, std::string> base_directory(std::string_view name,
                                                                   std::string_view identifier) {
  auto env = process_environment();
  if (name == "home") return env_dir("HOME", "");
  // parent_path removes the last component, or just the separator when the path ends in one:
  // /h/.config/x and /h/.config/ both give /h/.config. The result therefore hangs on what
  // config_dir appends for an empty identifier.
  if (name == "config")
    return optional(config_dir("", env)).transform([](auto p) { return p.parent_path(); });
  if (name == "data" || name == "local_data")
    return optional(data_dir("", env)).transform([](auto p) { return p.parent_path(); });
  if (name == "cache") return optional(cache_dir("", env)).transform([](auto p) { return p.parent_path(); });
  if (name == "app_config") return optional(config_dir(identifier, env));
  if (name == "app_data" || name == "app_local_data") return optional(data_dir(identifier, env));
  if (name == "app_cache") return optional(cache_dir(identifier, env));
  if (name == "app_log") return log_dir(identifier, env);
  if (name == "runtime") {
    if (auto value = env("XDG_RUNTIME_DIR"); value && fs::path(*value).is_absolute()) return fs::path(*value);
    return std::optional<fs::path>{};
  }
  if (name == "executable") return env_dir("XDG_BIN_HOME", ".local/bin");
  if (name == "font") return optional(data_dir("fonts", env));
  if (name == "resource") return executable_dir();
  if (name == "temp") return std::optional<fs::path>(fs::path(g_get_tmp_dir()));
  static constexpr std::pair<std::string_view, UserDir> user_dirs[] = {
      {"desktop", {G_USER_DIRECTORY_DESKTOP, "Desktop"}},
      {"document", {G_USER_DIRECTORY_DOCUMENTS, "Documents"}},
      {"download", {G_USER_DIRECTORY_DOWNLOAD, "Downloads"}},
      {"audio", {G_USER_DIRECTORY_MUSIC, "Music"}},
      {"picture", {G_USER_DIRECTORY_PICTURES, "Pictures"}},
      {"public", {G_USER_DIRECTORY_PUBLIC_SHARE, "Public"}},
      {"template", {G_USER_DIRECTORY_TEMPLATES, "Templates"}},
      {"video", {G_USER_DIRECTORY_VIDEOS, "Videos"}},
  };
  for (auto [known, dir] : user_dirs)
    if (known == name) return user_dir(dir);
  return std::unexpected(text::format("unknown directory `{}`", name));
}

void resolve_directory(BuiltinCall call) {
  auto name = args::text(call, "directory");
  if (!name) return call.respond(std::unexpected(name.error()));
  auto relative = args::optional_text(call, "path");
  if (!relative) return call.respond(std::unexpected(relative.error()));
  auto dir = base_directory(*name, call.app.context().identifier);
  // Two levels to unwrap: the outer error is an unknown name and is blamed on the argument, while
  // an empty inner optional is a known name without a directory here.
  if (!dir) return call.respond(std::unexpected(args::invalid(call, "directory", dir.error())));
  if (!*dir)
    return call.respond(std::unexpected(text::format("there is no {} directory on this system", *name)));
  std::string base = (*dir)->string();
  if (!*relative) return call.respond(path::normalize(base));
  if (path::is_absolute(**relative))
    return call.respond(
        std::unexpected(args::invalid(call, "path", "expected a path relative to the directory")));
  std::string parts[] = {base, **relative};
  call.respond(path::join(parts));
}

void resolve(BuiltinCall call) {
  auto parts = args::texts(call, "paths");
  if (!parts) return call.respond(std::unexpected(parts.error()));
  // The error_code overload does not throw when the working directory cannot be read, for instance
  // after its deletion; / then serves as the base.
  std::error_code error;
  fs::path cwd = fs::current_path(error);
  call.respond(path::resolve(*parts, error ? "/" : cwd.string()));
}

void join(BuiltinCall call) {
  auto parts = args::texts(call, "paths");
  if (!parts) return call.respond(std::unexpected(parts.error()));
  call.respond(path::join(*parts));
}

// Makes one handler per text operation at compile time. op takes the path alone, so basename, with
// its second argument, needs a handler of its own.
template <std::string (*op)(std::string_view)>
void on_path(BuiltinCall call) {
  auto value = args::text(call, "path");
  if (!value) return call.respond(std::unexpected(value.error()));
  call.respond(op(*value));
}

void basename(BuiltinCall call) {
  auto value = args::text(call, "path");
  if (!value) return call.respond(std::unexpected(value.error()));
  auto ext = args::optional_text(call, "ext");
  if (!ext) return call.respond(std::unexpected(ext.error()));
  call.respond(path::basename(*value, ext->value_or("")));
}

void is_absolute(BuiltinCall call) {
  auto value = args::text(call, "path");
  if (!value) return call.respond(std::unexpected(value.error()));
  call.respond(path::is_absolute(*value));
}

}  // namespace

// Shares user_dir with the name download in base_directory, so both give the same folder, or
// nothing when it is neither configured nor derivable from HOME.
std::optional<std::filesystem::path> download_directory() {
  return user_dir({G_USER_DIRECTORY_DOWNLOAD, "Downloads"});
}

std::vector<Builtin> path_builtins() {
  return {
      {"shell:path_resolve_directory", "path:resolve-directory", resolve_directory},
      {"shell:path_resolve", "path:resolve", resolve},
      {"shell:path_normalize", "path:normalize", on_path<path::normalize>},
      {"shell:path_join", "path:join", join},
      {"shell:path_dirname", "path:dirname", on_path<path::dirname>},
      {"shell:path_extname", "path:extname", on_path<path::extname>},
      {"shell:path_basename", "path:basename", basename},
      {"shell:path_is_absolute", "path:is-absolute", is_absolute},
  };
}

}  // namespace shell
