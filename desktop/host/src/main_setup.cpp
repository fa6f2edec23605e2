/*
 * Starts the host on the shell and passes the shell's calls on to it. setup() fills one shared
 * Host step by step, registers it with the App as managed state, then installs the menu and starts
 * the update task. invoke_handler() later fetches that Host from the App and hands each call to
 * its dispatcher. A failure of the config path, the API client or the menu ends setup() with that
 * step's error.
 */
#include "main_setup.h"

#include "api_client.h"
#include "commands.h"
#include "config.h"
#include "logging.h"
#include "main_menu.h"
#include "main_update.h"
#include "shell/opener.h"
#include "shell/updater_settings.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>

namespace app_setup {
namespace {

// Carries the function through the single void pointer that pthread_create() passes on.
struct ThreadJob {
  std::function<void()> fn;
};

void* run_thread_job(void* data) {
  static_cast<ThreadJob*>(data)->fn();
  return nullptr;
}

// "8MiB", "16KiB" or "100B": the largest unit that divides the size.
std::string size_text(std::size_t bytes) {
  constexpr std::size_t kib = 1024;
  // Zero is excluded because every unit divides it; it ends as "0B". 1572864 bytes is no whole
  // number of MiB and gives "1536KiB".
  if (bytes != 0 && bytes % (kib * kib) == 0) return std::to_string(bytes / (kib * kib)) + "MiB";
  if (bytes != 0 && bytes % kib == 0) return std::to_string(bytes / kib) + "KiB";
  return std::to_string(bytes) + "B";
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size, std::function<void()> fn) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // The pthread calls return the error number instead of setting errno. A refused size skips the
  // creation below and is reported by the same message.
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  ThreadJob job{std::move(fn)};
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, run_thread_job, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    return std::unexpected("unable to create thread with " + size_text(stack_size) +
                           " stack: " + std::strerror(error));
  // `job` lives in this stack frame and the new thread uses it, so the function must not return
  // before the thread ends.
  pthread_join(thread, nullptr);
  return {};
}

AppHandle make_app_handle(shell::App& app) {
  // The lambdas keep this address, so the App must outlive the handle and its copies.
  shell::App* target = &app;
  return AppHandle{
      .config_dir = [target] { return target->config_dir(); },
      .log_dir = [target] { return target->log_dir(); },
      .open_url = [](const std::string& url) { return shell::open_url(url); },
      .emit = [target](const std::string& name,
                       const nlohmann::json& payload) { target->emit(name, payload); },
  };
}

shell::Window* main_window(shell::App& app) { return app.window("main"); }

std::expected<void, std::string> setup(shell::App& app) {
  auto host = std::make_shared<Host>();
  host->handle = make_app_handle(app);

  // A missing log directory does not stop the start.
  if (auto log_dir = host->handle.log_dir()) logging::init(*log_dir);

  auto config_file = config::config_path(host->handle);
  if (!config_file) return std::unexpected(config_file.error());

  auto api = api_client::DesktopApiClient::create(*config_file);
  if (!api) return std::unexpected(api.error());
  (*api)->prewarm_access_token_cache();

  // The client must be in the state before the dispatcher is made from it.
  host->state.api = std::move(*api);
  host->dispatcher = commands::make_dispatcher(host->handle, host->state);
  app.manage(host);

  if (auto menu = app_menu::install_app_menu(app); !menu) return std::unexpected(menu.error());

  const shell::Context& context = app.context();
  // Comes last, so a failed start never begins an update.
  update_task::start_update_task(host->handle.emit, shell::updater::app_settings(context),
                                 update_task::check_delay());
  return {};
}

// False means that no Host or dispatcher is there yet; `respond` has not been called in that case.
bool invoke_handler(shell::App& app, ipc::Call call, ipc::Responder respond) {
  Host* host = app.state<Host>();
  if (!host || !host->dispatcher) return false;
  return host->dispatcher(std::move(call), std::move(respond));
}

}  // namespace app_setup
