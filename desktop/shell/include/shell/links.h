#pragma once
// Link interception: which navigations the web view hands to the URL opener instead of following.
// Pure: the GTK side fills a LinkClick from WebKit's navigation action.
#include <string_view>

namespace shell {

struct LinkClick {
  bool link_clicked = false;  // the navigation comes from activating a link
  bool new_window = false;    // the link asks for a new window (target "_blank")
  unsigned mouse_button = 0;  // 1 primary, 2 middle, 3 secondary; 0 for keyboard activation
  bool ctrl = false, shift = false, alt = false, meta = false;
  std::string_view url;
};

// True when the click is a primary-button (or keyboard) activation without Meta or Alt, of a link that
// targets a new window or was made with Ctrl or Shift, whose URL is http, https, mailto or tel.
bool opens_externally(const LinkClick& click);

}  // namespace shell
