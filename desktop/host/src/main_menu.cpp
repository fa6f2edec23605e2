/*
 * Builds the application's menu bar and carries out the choice of its own items. menu_bar() gives
 * each own item a string id; on_menu_event() receives such an id, has menu_action() turn it into a
 * MenuAction, and acts on the result. Reload and the developer tools work on the main window here,
 * while navigation and the update check are only emitted as events for a listener to act on. The
 * ids tie the two halves together and the compiler does not compare them, so an id changed in one
 * place has to change in the other.
 */
#include "main_menu.h"

#include "logging.h"
#include "main_setup.h"
#include "shell/dialogs.h"
#include "shell/opener.h"

namespace app_menu {

using shell::MenuItem;
using shell::Predefined;

shell::MenuBar menu_bar() {
  // Own items first, in their order of definition.
  MenuItem reload = MenuItem::own("reload", "Reload", "CmdOrCtrl+R");
  MenuItem nav_dashboard = MenuItem::own("nav_dashboard", "Dashboard", "CmdOrCtrl+1");
  MenuItem nav_items = MenuItem::own("nav_items", "Item List", "CmdOrCtrl+2");
  MenuItem nav_settings = MenuItem::own("nav_settings", "Settings", "CmdOrCtrl+3");
  MenuItem nav_printers = MenuItem::own("nav_printers", "Local Printers\u2026");
  MenuItem toggle_devtools = MenuItem::own("toggle_devtools", "Toggle Developer Tools", "CmdOrCtrl+Alt+I");
  MenuItem reveal_log = MenuItem::own("reveal_log", "Reveal Log File in Finder");
  MenuItem check_for_updates = MenuItem::own("check_for_updates", "Check for Updates\u2026");

  // Services, Hide, Hide Others and Show All have no counterpart here and are left out.
  return shell::MenuBar{{
      {"Trovena",
       {MenuItem::standard(Predefined::About), MenuItem::separator(), check_for_updates,
        MenuItem::separator(), MenuItem::standard(Predefined::Quit)}},
      {"File", {MenuItem::standard(Predefined::CloseWindow)}},
      {"Edit",
       {MenuItem::standard(Predefined::Undo), MenuItem::standard(Predefined::Redo), MenuItem::separator(),
        MenuItem::standard(Predefined::Cut), MenuItem::standard(Predefined::Copy),
        MenuItem::standard(Predefined::Paste), MenuItem::standard(Predefined::SelectAll)}},
      {"View",
       {nav_dashboard, nav_items, nav_settings, MenuItem::separator(), nav_printers, MenuItem::separator(),
        reload, toggle_devtools, MenuItem::separator(), reveal_log}},
      {"Window",
       {MenuItem::standard(Predefined::Minimize), MenuItem::standard(Predefined::Maximize),
        MenuItem::standard(Predefined::Fullscreen), MenuItem::separator(),
        MenuItem::standard(Predefined::CloseWindow)}},
  }};
}

// Builds a fresh table on each call. app_setup::setup() treats an error from here as a failed
// start.
std::expected<void, std::string> install_app_menu(shell::App& app) { return app.set_menu(menu_bar()); }

// Compares the whole id, case included. For example "nav_items" gives Emit with the event
// "menu:navigate" and the payload "items", so all navigation shares one event and the payload
// names the page.
MenuAction menu_action(std::string_view id) {
  using Kind = MenuAction::Kind;
  if (id == "reload") return {Kind::Reload, {}, nullptr};
  if (id == "toggle_devtools") return {Kind::ToggleDevtools, {}, nullptr};
  if (id == "reveal_log") return {Kind::RevealLog, {}, nullptr};
  if (id == "nav_dashboard") return {Kind::Emit, "menu:navigate", "dashboard"};
  if (id == "nav_items") return {Kind::Emit, "menu:navigate", "items"};
  if (id == "nav_settings") return {Kind::Emit, "menu:navigate", "settings"};
  if (id == "nav_printers") return {Kind::Emit, "menu:navigate", "printers"};
  if (id == "check_for_updates") return {Kind::Emit, "menu:check-for-updates", nullptr};
  // The default kind is None, so on_menu_event() ignores an id that is not in the list.
  return {};
}

void on_menu_event(shell::App& app, std::string_view id) {
  MenuAction action = menu_action(id);
  switch (action.kind) {
    case MenuAction::Kind::None:
      return;
    case MenuAction::Kind::Reload:
      // Without a main window there is nothing to reload, and the choice has no effect.
      if (shell::Window* window = app_setup::main_window(app))
        shell::evaluate_script(*window, "window.location.reload()");
      return;
    case MenuAction::Kind::ToggleDevtools:
      if (shell::Window* window = app_setup::main_window(app)) shell::toggle_inspector(*window);
      return;
    case MenuAction::Kind::RevealLog:
      // With no log path the choice ends here, without a message.
      if (auto path = logging::log_path()) {
        // Where nothing can show it, the user is at least told where it is.
        shell::reveal_in_file_manager(*path, [&app, file = path->string()](const std::string&) {
          // Looked up when the callback runs, not captured beforehand. The callback owns its copy
          // of the path text, but holds `app` by reference, so the App must still exist then.
          shell::Window* window = app_setup::main_window(app);
          shell::show_message(window ? window->window : nullptr, "The log file could not be shown",
                              "No file manager or folder viewer answered. The log file is at\n" + file);
        });
      }
      return;
    case MenuAction::Kind::Emit:
      app.emit(action.event, action.payload);
      return;
  }
}

}  // namespace app_menu
