#pragma once
// The table of the ten desktop commands and their dispatch.
#include "app_handle.h"
#include "app_state.h"

#include <support/ipc.h>

#include <string>
#include <string_view>

namespace commands {

// The dispatcher of the ten desktop commands. Main-thread commands answer before it returns; task
// commands run on runtime::shared() and answer later. Both references must outlive every call.
ipc::Dispatcher make_dispatcher(const AppHandle& app, AppState& state);

// "Command {} not found": the rejection of a call that no dispatcher took.
std::string not_found_message(std::string_view name);

// Hands the call to the dispatcher and, when it declines, rejects the call with not_found_message.
// The shell does the same for calls that are neither its own built-ins nor the host's.
void invoke(const ipc::Dispatcher& dispatcher, ipc::Call call, ipc::Responder respond);

}  // namespace commands
