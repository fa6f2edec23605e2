#pragma once
// The native menu bar as a plain record: menus of own items (which report their id to the menu-event
// handler), separators and predefined items (which act by themselves). Accelerators use the portable
// notation "CmdOrCtrl+Alt+I"; CmdOrCtrl is Ctrl here.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class Predefined {
  About,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
  Maximize,
  Fullscreen,
};

struct MenuItem {
  enum class Kind { Own, Separator, Predefined };
  Kind kind = Kind::Own;
  std::string id;  // own items
  std::string title;
  std::optional<std::string> accelerator;
  Predefined predefined = Predefined::About;

  static MenuItem own(std::string id, std::string title, std::optional<std::string> accelerator = {});
  static MenuItem separator();
  static MenuItem standard(Predefined which);
};

struct Menu {
  std::string title;
  std::vector<MenuItem> items;
};

struct MenuBar {
  std::vector<Menu> menus;
};

// "CmdOrCtrl+Alt+I" → "<Primary><Alt>i"; an unknown modifier or key is an error.
std::expected<std::string, std::string> gtk_accelerator(std::string_view accelerator);

// The title, accelerator (portable notation) and mnemonic label of a predefined item.
struct PredefinedInfo {
  std::string label;  // with a GTK mnemonic
  std::optional<std::string_view> accelerator;
};
PredefinedInfo predefined_info(Predefined which, std::string_view product_name);

}  // namespace shell
