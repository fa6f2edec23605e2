#pragma once
// Messages the native side shows to the user by itself.
#include <gtk/gtk.h>

#include <string>

namespace shell {

// A message dialog over `parent` (or of its own when null) with a title and a detail whose text can
// be selected and copied; it closes with its button. Returns at once. Main thread.
void show_message(GtkWindow* parent, const std::string& title, const std::string& detail);

}  // namespace shell
