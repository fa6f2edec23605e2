/*
 * Answers the page's two update commands: one looks for an update, the other installs what was
 * found. The dispatcher starts a coroutine on the shared runtime and returns at once; the answer
 * follows through the responder. The coroutines share one CommandState, kept alive by their
 * shared_ptr even if the dispatcher goes first. The install takes its update from that state and
 * not from the call, so a check must have found one before.
 */
#include "shell/updater_commands.h"

#include "support/runtime.h"

#include <memory>
#include <mutex>
#include <utility>

namespace shell::updater {
namespace {

using nlohmann::json;

// The settings and the sink are set before the dispatcher exists and only read afterwards; the
// mutex guards offered alone.
struct CommandState {
  Settings settings;
  ipc::EventSink emit;
  std::mutex mutex;
  std::optional<Update> offered;  // what the last check found
};

// Without a sink the events are dropped and the command carries on.
void send_progress(const CommandState& state, json payload) {
  if (state.emit) state.emit(std::string(PROGRESS_EVENT), payload);
}

asio::awaitable<void> run_check(std::shared_ptr<CommandState> state, ipc::Responder respond) {
  auto updater = make_updater(state->settings);
  if (!updater) {
    respond(std::unexpected(updater.error()));
    co_return;
  }
  auto found = co_await check(std::move(*updater));
  if (!found) {
    respond(std::unexpected(found.error()));
    co_return;
  }
  {
    // A check that finds nothing clears an earlier offer, while a failed one has returned above
    // and leaves it in place. The lock ends before the answer is sent.
    std::lock_guard lock(state->mutex);
    state->offered = *found;
  }
  respond(*found ? to_json(**found) : json(nullptr));
}

// Turns the updater's progress into the page's events; "started" goes out with the first piece.
struct ProgressEvents {
  std::shared_ptr<CommandState> state;
  bool started = false;

  void start(std::optional<std::uint64_t> content_length) {
    if (started) return;
    started = true;
    send_progress(
        *state, {{"event", "started"}, {"content_length", content_length ? json(*content_length) : json()}});
  }
};

asio::awaitable<void> run_download_and_install(std::shared_ptr<CommandState> state, ipc::Responder respond) {
  std::optional<Update> update;
  {
    std::lock_guard lock(state->mutex);
    // Works on a copy, so a check that finishes during the download can replace the offer without
    // affecting this install.
    update = state->offered;
  }
  if (!update) {
    respond(std::unexpected("there is no update to install: check for updates first"));
    co_return;
  }
  auto updater = make_updater(state->settings);
  if (!updater) {
    respond(std::unexpected(updater.error()));
    co_return;
  }

  // The callbacks below hold a reference to this object. It lives in the coroutine frame, which
  // outlasts the awaited download.
  ProgressEvents events{state};
  DownloadProgress progress{
      .on_chunk =
          [&events](std::size_t chunk_length, std::optional<std::uint64_t> content_length) {
            events.start(content_length);
            send_progress(*events.state, {{"event", "progress"}, {"chunk_length", chunk_length}});
          },
      .on_finished =
          [&events] {
            // An empty package body brings no piece, so "started" is sent here, with a null
            // length, to keep it ahead of "finished".
            events.start(std::nullopt);
            send_progress(*events.state, {{"event", "finished"}});
          },
  };
  auto installed =
      co_await download_and_install(std::move(*updater), std::move(*update), std::move(progress));
  respond(installed ? ipc::Result(json(nullptr)) : std::unexpected(installed.error()));
}

}  // namespace

ipc::Dispatcher make_command_dispatcher(Settings settings, ipc::EventSink emit) {
  // Pin the running executable's path now, before an update can be renamed over it.
  (void)running_executable();
  auto state = std::make_shared<CommandState>();
  state->settings = std::move(settings);
  state->emit = std::move(emit);
  return [state](ipc::Call call, ipc::Responder respond) {
    if (call.name == CHECK_COMMAND) {
      runtime::shared().spawn(run_check(state, std::move(respond)));
      return true;
    }
    if (call.name == DOWNLOAD_AND_INSTALL_COMMAND) {
      runtime::shared().spawn(run_download_and_install(state, std::move(respond)));
      return true;
    }
    // Tells the caller that the command is not one of these; nothing has been answered.
    return false;
  };
}

}  // namespace shell::updater
