#pragma once
// Objects the page creates and refers to by a numeric handle: images, menus and their items, tray
// icons. A handle lives until the page closes it (or removes its tray icon); main thread only.
#include "gref.h"
#include "shell/menu.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace shell {

using Rid = std::uint32_t;

struct ImageResource {
  GRef<GdkPixbuf> pixbuf;
};

// A menu, or one entry of a menu. Menus and submenus list their entries by handle, so one entry
// changed by its handle changes every menu that shows it.
struct MenuNode {
  enum class Kind { Menu, Submenu, Item, Check, Icon, Predefined, Separator };
  Kind kind = Kind::Item;
  std::string id;  // reported when the item is activated
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;  // portable notation
  GRef<GdkPixbuf> icon;
  Predefined predefined = Predefined::About;
  std::vector<Rid> items;      // menus and submenus
  GRef<GSimpleAction> action;  // items, checks and icon items
};

struct Tray;  // tray.cpp
struct TrayResource {
  std::shared_ptr<Tray> tray;
};

using Resource = std::variant<ImageResource, MenuNode, TrayResource>;

struct Resources {
  std::map<Rid, Resource> table;
  Rid next = 1;

  Rid add(Resource resource) {
    Rid rid = next++;
    table.emplace(rid, std::move(resource));
    return rid;
  }

  template <class T>
  std::expected<T*, std::string> get(Rid rid, std::string_view what) {
    auto it = table.find(rid);
    if (it == table.end()) return std::unexpected("no resource with handle " + std::to_string(rid));
    T* value = std::get_if<T>(&it->second);
    if (!value) return std::unexpected("resource " + std::to_string(rid) + " is not " + std::string(what));
    return value;
  }
};

}  // namespace shell
