#include "desktop_auth.h"

namespace desktop_auth {

asio::awaitable<std::expected<void, std::string>> start_desktop_auth(const AppHandle&, AppState&) {
  co_return std::unexpected(std::string("Desktop sign-in is not available yet."));
}

}  // namespace desktop_auth
