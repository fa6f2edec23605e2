/*
 * Builds menu items, translates portable shortcuts into GTK's accelerator syntax and supplies the
 * labels and shortcuts of predefined entries. The shortcuts from predefined_info are in the
 * portable form too, so they need gtk_accelerator before GTK can use them.
 */
#include "shell/menu.h"

#include <cctype>
#include "text.h"

namespace shell {

MenuItem MenuItem::own(std::string id, std::string title, std::optional<std::string> accelerator) {
  MenuItem item;
  item.kind = Kind::Own;
  item.id = std::move(id);
  item.title = std::move(title);
  item.accelerator = std::move(accelerator);
  return item;
}

MenuItem MenuItem::separator() {
  MenuItem item;
  item.kind = Kind::Separator;
  return item;
}

// Title and accelerator stay unset; predefined_info supplies them when a menu is built.
MenuItem MenuItem::standard(Predefined which) {
  MenuItem item;
  item.kind = Kind::Predefined;
  item.predefined = which;
  return item;
}

// Reads modifiers up to the last separating plus and takes the rest as the key.
// `CmdOrCtrl+Shift+Z` becomes `<Primary><Shift>z`. Modifiers and named keys ignore case, and
// modifiers keep the order in which they were written.
std::expected<std::string, std::string> gtk_accelerator(std::string_view accelerator) {
  std::string modifiers;
  std::string_view rest = accelerator;
  std::string_view key;
  while (true) {
    // Searching from index 1 also makes `Ctrl++` work: the first plus ends `Ctrl`, the remaining
    // `+` has nothing after it and becomes the key.
    auto plus = rest.find('+', 1);  // a lone "+" key stays a key
    if (plus == std::string_view::npos) {
      key = rest;
      break;
    }
    std::string part;
    for (char c : rest.substr(0, plus))
      part.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    rest.remove_prefix(plus + 1);
    if (part == "cmdorctrl" || part == "commandorcontrol") {
      modifiers += "<Primary>";  // Ctrl here, Command where that is the convention
    } else if (part == "ctrl" || part == "control") {
      modifiers += "<Control>";
    } else if (part == "alt" || part == "option") {
      modifiers += "<Alt>";
    } else if (part == "shift") {
      modifiers += "<Shift>";
    } else if (part == "super" || part == "meta" || part == "cmd" || part == "command") {
      // A plain `cmd` is the Super key, unlike `cmdorctrl`, which becomes Primary.
      modifiers += "<Super>";
    } else {
      return std::unexpected(
          text::format("invalid accelerator `{}`: unknown modifier `{}`", accelerator, part));
    }
  }
  // Reached for an empty string and for a trailing plus, as in `Ctrl+`.
  if (key.empty()) return std::unexpected(text::format("invalid accelerator `{}`: no key", accelerator));
  std::string name;
  // This counts bytes, so a character outside ASCII takes the other branch in UTF-8 and is refused
  // there as an unknown key.
  if (key.size() == 1) {
    char c = key[0];
    if (std::isalnum(static_cast<unsigned char>(c))) {
      // Letters are folded so that a capital does not stand for Shift; Shift has to be written as
      // a modifier.
      name = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else {
      static constexpr std::pair<char, std::string_view> symbols[] = {
          {'+', "plus"},        {'-', "minus"},        {'=', "equal"},      {',', "comma"},
          {'.', "period"},      {'/', "slash"},        {';', "semicolon"},  {'\'', "apostrophe"},
          {'[', "bracketleft"}, {']', "bracketright"}, {'\\', "backslash"}, {'`', "grave"}};
      for (auto [symbol, keyname] : symbols)
        if (symbol == c) name = keyname;
    }
  } else {
    std::string lower;
    for (char c : key) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // The left column must be in lower case because it is compared with the folded key; the right
    // column holds GTK key names, where case matters.
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"enter", "Return"}, {"return", "Return"}, {"escape", "Escape"},       {"esc", "Escape"},
        {"tab", "Tab"},      {"space", "space"},   {"backspace", "BackSpace"}, {"delete", "Delete"},
        {"home", "Home"},    {"end", "End"},       {"pageup", "Page_Up"},      {"pagedown", "Page_Down"},
        {"up", "Up"},        {"down", "Down"},     {"left", "Left"},           {"right", "Right"},
        {"plus", "plus"},    {"minus", "minus"},   {"comma", "comma"},         {"period", "period"}};
    for (auto [from, to] : names)
      if (from == lower) name = to;
    // Function keys run from F1 to F24: `f12` gives n = 12 and the name `F12`, while `F0` and
    // `F25` leave the name empty and are refused. A lone `f` never gets here, since it was handled
    // as a letter.
    if (name.empty() && lower.size() >= 2 && lower[0] == 'f') {
      int n = 0;
      bool digits = true;
      for (char c : lower.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
          digits = false;
        else
          n = n * 10 + (c - '0');
      }
      if (digits && n >= 1 && n <= 24) name = text::format("F{}", n);
    }
  }
  if (name.empty())
    return std::unexpected(text::format("invalid accelerator `{}`: unknown key `{}`", accelerator, key));
  return modifiers + name;
}

// An underscore in a label marks the next letter as its mnemonic. Entries without a shortcut
// return nullopt, and callers then bind no key.
PredefinedInfo predefined_info(Predefined which, std::string_view product_name) {
  switch (which) {
    case Predefined::About:
      return {text::format("_About {}", product_name), std::nullopt};
    case Predefined::Quit:
      return {"_Quit", "CmdOrCtrl+Q"};
    case Predefined::CloseWindow:
      return {"_Close Window", "CmdOrCtrl+W"};
    case Predefined::Undo:
      return {"_Undo", "CmdOrCtrl+Z"};
    case Predefined::Redo:
      return {"_Redo", "CmdOrCtrl+Shift+Z"};
    case Predefined::Cut:
      return {"Cu_t", "CmdOrCtrl+X"};
    case Predefined::Copy:
      return {"_Copy", "CmdOrCtrl+C"};
    case Predefined::Paste:
      return {"_Paste", "CmdOrCtrl+V"};
    case Predefined::SelectAll:
      return {"Select _All", "CmdOrCtrl+A"};
    case Predefined::Minimize:
      return {"Mi_nimize", std::nullopt};
    case Predefined::Maximize:
      return {"Ma_ximize", std::nullopt};
    case Predefined::Fullscreen:
      return {"_Fullscreen", "F11"};
  }
  // Reached only for a value that has no case above.
  return {"", std::nullopt};
}

}  // namespace shell
