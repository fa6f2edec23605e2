/*
 * Runs the update check in the background and reports its stages through an event sink.
 * start_update_task() fixes the due time and spawns delayed_update_check(), which clears stale
 * packages, sleeps until the due time and then awaits run_update_check(). The sink and the
 * settings are passed on by value, because the detached coroutine outlives the call that started
 * it.
 */
#include "main_update.h"

#include "support/runtime.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <utility>

namespace update_task {
namespace {

using nlohmann::json;

// A failure to deliver an event changes nothing in the task.
void send(const ipc::EventSink& emit, const char* name, const json& payload) {
  // An empty sink is allowed and turns each report into a no-op.
  if (!emit) return;
  try {
    emit(name, payload);
  } catch (const std::exception&) {
  }
}

asio::awaitable<void> delayed_update_check(ipc::EventSink emit, shell::updater::Settings settings,
                                           std::chrono::steady_clock::time_point due) {
  std::filesystem::path executable = settings.install_path;
  // The configured install path wins. If the running executable is unknown too, the sweep is
  // skipped.
  if (executable.empty()) executable = shell::updater::running_executable().value_or(std::filesystem::path());
  if (!executable.empty()) {
    auto sweep = [executable] { shell::updater::remove_stale_packages(executable); };
    co_await runtime::run_blocking(std::move(sweep));
  }
  // The sweep counts towards the delay: after a 30 s delay with a 2 s sweep, 28 s are left to
  // sleep.
  co_await runtime::sleep_for(due - std::chrono::steady_clock::now());
  co_await run_update_check(std::move(emit), std::move(settings));
}

}  // namespace

std::chrono::steady_clock::duration check_delay() {
#ifdef TROVENA_TEST_HOOKS
  if (const char* text = std::getenv("TROVENA_TEST_UPDATE_DELAY_MS"); text && *text) {
    char* end = nullptr;
    unsigned long long milliseconds = std::strtoull(text, &end, 10);
    // Only a text that is a number to its end counts: "250" gives 250 ms, "250ms" falls back to
    // the default.
    if (*end == '\0') return std::chrono::milliseconds(milliseconds);
  }
#endif
  return UPDATE_CHECK_DELAY;
}

void start_update_task(ipc::EventSink emit, shell::updater::Settings settings,
                       std::chrono::steady_clock::duration delay) {
  // Pin the running executable's path now, before anything can be renamed over it.
  (void)shell::updater::running_executable();
  auto due = std::chrono::steady_clock::now() + delay;
  runtime::shared().spawn(delayed_update_check(std::move(emit), std::move(settings), due));
}

asio::awaitable<void> run_update_check(ipc::EventSink emit, shell::updater::Settings settings) {
  send(emit, "update:checking", nullptr);
  auto updater = shell::updater::make_updater(settings);
  if (!updater) {
    send(emit, "update:error", updater.error());
    co_return;
  }
  auto found = co_await shell::updater::check(*updater);
  if (!found) {
    send(emit, "update:error", found.error());
    co_return;
  }
  // The outer layer tells whether the check worked, the inner one whether it found an update.
  if (!*found) {
    send(emit, "update:none", nullptr);
    co_return;
  }
  auto update = std::move(**found);
  send(emit, "update:available", update.version);

  shell::updater::DownloadProgress progress{
      .on_chunk =
          [&emit](std::size_t chunk_length, std::optional<std::uint64_t> content_length) {
            // "downloaded" is the length of this chunk, not a running sum, so a listener has to
            // add the pieces up. "total" is null when the length is unknown.
            send(emit, "update:downloading",
                 {{"downloaded", chunk_length}, {"total", content_length ? json(*content_length) : json()}});
          },
      .on_finished = [&emit] { send(emit, "update:installing", nullptr); },
  };
  // Copied first, because `update` is moved away in the next call.
  auto version = update.version;
  auto installed = co_await shell::updater::download_and_install(std::move(*updater), std::move(update),
                                                                 std::move(progress));
  if (!installed) {
    send(emit, "update:error", installed.error());
    co_return;
  }
  send(emit, "update:installed", version);
}

}  // namespace update_task
