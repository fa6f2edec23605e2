#pragma once
// The application menu: the menu bar's table, its installation, and what each own item does.
#include "shell/app.h"
#include "shell/menu.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace app_menu {

// The menu bar, menus and entries in order ("Trovena", "File", "Edit", "View", "Window").
shell::MenuBar menu_bar();

// Replaces the shell's menu bar with menu_bar(); the first failure is the error.
std::expected<void, std::string> install_app_menu(shell::App& app);

// What an own item does.
struct MenuAction {
  enum class Kind { None, Reload, ToggleDevtools, RevealLog, Emit };
  Kind kind = Kind::None;
  std::string event;  // Emit
  nlohmann::json payload;
};
MenuAction menu_action(std::string_view id);

// The menu-event handler: best effort, on the main thread.
void on_menu_event(shell::App& app, std::string_view id);

}  // namespace app_menu
