#pragma once
// The desktop sign-in: the browser sign-in with PKCE and a one-time loopback listener.
#include "app_handle.h"
#include "app_state.h"

#include <asio.hpp>

#include <expected>
#include <string>

namespace desktop_auth {

asio::awaitable<std::expected<void, std::string>> start_desktop_auth(const AppHandle& app, AppState& state);

}  // namespace desktop_auth
