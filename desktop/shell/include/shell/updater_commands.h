#pragma once
// The updater as the page reaches it: the shell's built-in commands for checking, and for downloading
// and installing what the check offered. The shell checks the window's grants before it calls this.
#include "shell/updater.h"
#include "support/ipc.h"

#include <string_view>

namespace shell::updater {

inline constexpr std::string_view CHECK_COMMAND = "shell:updater_check";
inline constexpr std::string_view DOWNLOAD_AND_INSTALL_COMMAND = "shell:updater_download_and_install";
inline constexpr std::string_view PROGRESS_EVENT = "shell:updater-progress";

// Serves the two commands on runtime::shared() and declines every other name.
// CHECK_COMMAND answers null, or the update as to_json(Update) gives it, and remembers that update.
// DOWNLOAD_AND_INSTALL_COMMAND installs the update the last check offered and answers null; meanwhile
// it sends PROGRESS_EVENT with {event: "started", content_length}, then {event: "progress",
// chunk_length} for every piece received, then {event: "finished"} once the download is complete.
ipc::Dispatcher make_command_dispatcher(Settings settings, ipc::EventSink emit);

}  // namespace shell::updater
