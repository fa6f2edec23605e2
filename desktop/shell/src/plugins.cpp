// The URL-opener and process-control plug-ins.
#include "app_impl.h"
#include "builtin_args.h"
#include "text.h"

#include "shell/opener.h"
#include "shell/plugins.h"

#include <thread>

namespace shell {
namespace {

// The URL as the scope check sees it: parsed, with its scheme in lower case.
std::expected<std::string, std::string> normalise_url(const std::string& url) {
  GError* error = nullptr;
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
  if (!parsed) {
    std::string message = text::format("invalid url {}: {}", url, error->message);
    g_error_free(error);
    return std::unexpected(message);
  }
  g_autofree char* text = g_uri_to_string(parsed);
  g_uri_unref(parsed);
  std::string out = text;
  for (std::size_t i = 0; i < out.size() && out[i] != ':'; ++i)
    out[i] = static_cast<char>(g_ascii_tolower(out[i]));
  return out;
}

void open_url_builtin(BuiltinCall call) {
  auto url = args::text(call, "url");
  if (!url) return call.respond(std::unexpected(url.error()));
  auto normalised = normalise_url(*url);
  if (!normalised) return call.respond(std::unexpected(normalised.error()));
  bool allowed = false;
  for (const auto& pattern : call.url_scope) allowed = allowed || glob_match(pattern, *normalised);
  if (!allowed) return call.respond(std::unexpected(text::format("not allowed to open url {}", *url)));
  // The opener waits for each way's verdict: not on the main thread.
  std::thread([url = std::move(*normalised), respond = std::move(call.respond)] {
    auto opened = open_url(url);
    respond(opened ? ipc::Result(nullptr) : std::unexpected(opened.error()));
  }).detach();
}

void exit_builtin(BuiltinCall call) {
  int code = 0;
  if (const nlohmann::json* v = args::find(call, "code"); v && !v->is_null()) {
    if (!v->is_number_integer())
      return call.respond(std::unexpected(
          args::invalid(call, "code", text::format("invalid type: {}, expected i32", args::kind_of(*v)))));
    code = v->get<int>();
  }
  // The page goes with the process: the call is kept, never answered.
  call.app.internals().never_answered.push_back(std::move(call.respond));
  call.app.exit(code);
}

void relaunch_builtin(BuiltinCall call) {
  if (auto ok = call.app.relaunch(); !ok) return call.respond(std::unexpected(ok.error()));
  call.app.internals().never_answered.push_back(std::move(call.respond));
}

// Shows a file in the file manager, only one this process downloaded: the page learns the path from
// the "finished" event and cannot name any other file.
void reveal_download_builtin(BuiltinCall call) {
  auto path = args::text(call, "path");
  if (!path) return call.respond(std::unexpected(path.error()));
  if (!call.app.internals().finished_downloads.contains(*path))
    return call.respond(std::unexpected(text::format("{} is not a finished download", *path)));
  reveal_in_file_manager(*path);
  call.respond(nullptr);
}

}  // namespace

Plugin opener_plugin(OpenerOptions options) {
  Plugin plugin;
  plugin.name = "opener";
  plugin.builtins = {{"shell:open_url", "opener:open-url", open_url_builtin},
                     {"shell:reveal_download", "opener:reveal-download", reveal_download_builtin}};
  if (options.intercept_links) {
    plugin.on_start = [](App& app) { app.internals().intercept_links = true; };
  }
  return plugin;
}

Plugin process_plugin() {
  Plugin plugin;
  plugin.name = "process";
  plugin.builtins = {{"shell:exit", "process:exit", exit_builtin},
                     {"shell:relaunch", "process:relaunch", relaunch_builtin}};
  plugin.default_permissions = {"process:exit", "process:relaunch"};
  return plugin;
}

}  // namespace shell
