/*
 * Decides from a click's button, modifiers, target and URL scheme whether its link opens outside
 * the application.
 */
#include "shell/links.h"

#include <cctype>

namespace shell {
namespace {

// `scheme` must be in lower case, since only the URL is folded. The colon test keeps `http` from
// matching `https:`.
bool has_scheme(std::string_view url, std::string_view scheme) {
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  return true;
}

}  // namespace

bool opens_externally(const LinkClick& click) {
  if (!click.link_clicked) return false;
  if (click.mouse_button != 0 && click.mouse_button != 1) return false;
  if (click.meta || click.alt) return false;
  if (!click.new_window && !click.ctrl && !click.shift) return false;
  for (std::string_view scheme : {"http", "https", "mailto", "tel"})
    if (has_scheme(click.url, scheme)) return true;
  return false;
}

}  // namespace shell
