// The updater plug-in: the page's update check and install, served by the self-updater's commands.
#include "app_impl.h"

#include "shell/plugins.h"
#include "shell/updater_commands.h"
#include "shell/updater_settings.h"

#include "text.h"

namespace shell {
namespace {

// State shared by the plug-in's closures; `dispatcher` is empty until on_start fills it.
struct UpdaterCommands {
  ipc::Dispatcher dispatcher;
};

// Passes a page's call to the updater's dispatcher and answers it here only if the dispatcher is
// empty or returns false. `respond` is passed without a move, so it can still be used after a
// refusal.
void forward(const std::shared_ptr<UpdaterCommands>& commands, BuiltinCall call) {
  if (!commands->dispatcher) return call.respond(std::unexpected("the updater is not running"));
  ipc::Call forwarded{call.name, ipc::Payload{std::move(call.args), false, {}}};
  std::string name = call.name;
  ipc::Responder respond = call.respond;
  if (!commands->dispatcher(std::move(forwarded), respond))
    respond(std::unexpected(text::format("Command {} not found", name)));
}

}  // namespace

Plugin updater_plugin() {
  // Both built-ins and on_start hold this pointer, so the dispatcher set at start is the one they
  // call, and it lives as long as the last closure.
  auto commands = std::make_shared<UpdaterCommands>();
  Plugin plugin;
  plugin.name = "updater";
  plugin.builtins = {
      {std::string(updater::CHECK_COMMAND), "updater:check",
       [commands](BuiltinCall call) { forward(commands, std::move(call)); }},
      {std::string(updater::DOWNLOAD_AND_INSTALL_COMMAND), "updater:download-and-install",
       [commands](BuiltinCall call) { forward(commands, std::move(call)); }},
  };
  plugin.default_permissions = {"updater:check", "updater:download-and-install"};
  plugin.on_start = [commands](App& app) {
    const Context& c = app.context();
    // The event callback keeps a bare pointer, so the App must outlive the dispatcher's use of it.
    App* target = &app;
    commands->dispatcher = updater::make_command_dispatcher(
        updater::app_settings(c),
        [target](const std::string& name, const nlohmann::json& payload) { target->emit(name, payload); });
  };
  return plugin;
}

}  // namespace shell
