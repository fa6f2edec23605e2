// The URL step of the callback request handling, apart from desktop_auth_callback.cpp because the URL
// parser's interface uses <expected> (see desktop_auth_callback.h).
#include "desktop_auth_callback.h"

#include <support/url.h>

#include <string>

namespace desktop_auth {

std::optional<CallbackTarget> parse_callback_target(std::string_view target) {
  auto url = url::parse(std::string(CALLBACK_BASE_URL) + std::string(target));
  if (!url) return std::nullopt;
  CallbackTarget out{.path = std::string(url->path()), .query_pairs = {}};
  if (const auto query = url->query()) out.query_pairs = url::form_urlencoded_parse(*query);
  return out;
}

}  // namespace desktop_auth
