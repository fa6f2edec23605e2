#pragma once
// Start-up of the host on the shell: the context thread, the setup hook and the command dispatch.
#include "app_handle.h"
#include "app_state.h"
#include "shell/app.h"
#include "shell/context.h"

#include <support/ipc.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace app_setup {

inline constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;

// Runs `fn` on a thread of its own with a stack of `stack_size` bytes and waits for it. The error is
// "unable to create thread with 8MiB stack: {system's text}".
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size, std::function<void()> fn);

// What the host keeps for the application's lifetime, registered with the shell as managed state.
struct Host {
  AppHandle handle;
  AppState state;
  ipc::Dispatcher dispatcher;
};

// The handle the host's modules use, filled from the shell.
AppHandle make_app_handle(shell::App& app);

// The web view labelled "main" with its window, or nothing.
shell::Window* main_window(shell::App& app);

// The setup hook: log file, config path, API client and its token cache, AppState, menu, update task.
std::expected<void, std::string> setup(shell::App& app);

// The command dispatcher the shell calls for every call that is not one of its built-ins.
bool invoke_handler(shell::App& app, ipc::Call call, ipc::Responder respond);

}  // namespace app_setup
