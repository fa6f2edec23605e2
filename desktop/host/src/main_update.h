#pragma once
// The update task of every start: after a delay it asks the release feed and, when a newer build is
// offered, downloads, verifies and installs it without relaunching. Every stage is reported to the
// web views as an `update:` event; no failure goes further than its `update:error` event.
#include "shell/updater.h"
#include "support/ipc.h"

#include <asio.hpp>

#include <chrono>

namespace update_task {

inline constexpr std::chrono::seconds UPDATE_CHECK_DELAY{30};

// UPDATE_CHECK_DELAY; a build for the tests (TROVENA_TEST_HOOKS) takes TROVENA_TEST_UPDATE_DELAY_MS
// from the environment when set, so that a test of the real app need not wait half a minute.
std::chrono::steady_clock::duration check_delay();

// Starts the task detached on runtime::shared(); nothing waits for it. At once, on the blocking pool,
// it removes the staged packages that earlier runs left beside the executable when they ended
// mid-download.
void start_update_task(ipc::EventSink emit, shell::updater::Settings settings,
                       std::chrono::steady_clock::duration delay = UPDATE_CHECK_DELAY);

// One check without the delay: update:checking, then update:error, update:none, or update:available,
// update:downloading per received piece, then update:error or update:installing followed by
// update:installed or update:error.
asio::awaitable<void> run_update_check(ipc::EventSink emit, shell::updater::Settings settings);

}  // namespace update_task
