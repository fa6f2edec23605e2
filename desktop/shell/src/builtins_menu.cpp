// Menus the page builds: menus, submenus and items by handle, shown as the menu bar, as a pop-up
// menu or as a tray icon's menu. Activating an item sends "shell:menu-activated" {id, rid}.
#include "builtin_args.h"
#include "builtins.h"
#include "text.h"

#include <algorithm>
#include <cmath>

namespace shell {
namespace {

using Kind = MenuNode::Kind;

// Read in both directions: menu_new turns a name into a kind and kind_name turns it back. The
// error text in menu_new lists the same names by hand, so a new kind has to be added in both
// places.
constexpr std::pair<std::string_view, Kind> KINDS[] = {
    {"menu", Kind::Menu},           {"submenu", Kind::Submenu}, {"item", Kind::Item},
    {"check", Kind::Check},         {"icon", Kind::Icon},       {"predefined", Kind::Predefined},
    {"separator", Kind::Separator},
};

// The names menu_new accepts as "item" for the predefined kind; any other name is refused there.
constexpr std::pair<std::string_view, Predefined> PREDEFINED_ITEMS[] = {
    {"about", Predefined::About},
    {"quit", Predefined::Quit},
    {"close_window", Predefined::CloseWindow},
    {"undo", Predefined::Undo},
    {"redo", Predefined::Redo},
    {"cut", Predefined::Cut},
    {"copy", Predefined::Copy},
    {"paste", Predefined::Paste},
    {"select_all", Predefined::SelectAll},
    {"minimize", Predefined::Minimize},
    {"maximize", Predefined::Maximize},
    {"fullscreen", Predefined::Fullscreen},
};

// The final return is reached only for a kind that KINDS does not list.
std::string_view kind_name(Kind kind) {
  for (auto [name, k] : KINDS)
    if (k == kind) return name;
  return "item";
}

// Kinds with an items list of their own. menu_new ignores "items" for the others, and container
// refuses them.
bool holds_items(Kind kind) { return kind == Kind::Menu || kind == Kind::Submenu; }
// Kinds that get a GSimpleAction of their own when they are created, and the only ones that may
// carry an accelerator. Predefined entries and separators have none, so code reaching for
// node.action must allow for null unless it has checked the kind.
bool acts(Kind kind) { return kind == Kind::Item || kind == Kind::Check || kind == Kind::Icon; }

// The form in which items and get answer an entry. Keys that do not apply to the kind are left
// out, whereas an accelerator that applies but is unset is written as null. Nested entries appear
// as handles only; the page asks again to see inside a submenu.
nlohmann::json describe(Rid rid, const MenuNode& node) {
  nlohmann::json out{{"rid", rid},
                     {"kind", kind_name(node.kind)},
                     {"id", node.id},
                     {"text", node.text},
                     {"enabled", node.enabled}};
  if (node.kind == Kind::Check) out["checked"] = node.checked;
  if (acts(node.kind))
    out["accelerator"] = node.accelerator ? nlohmann::json(*node.accelerator) : nlohmann::json(nullptr);
  if (holds_items(node.kind)) out["items"] = node.items;
  return out;
}

// The menu or submenu named by `key`.
std::expected<MenuNode*, std::string> container(BuiltinCall& call, std::string_view key = "rid") {
  auto rid = args::handle(call, key);
  if (!rid) return std::unexpected(rid.error());
  auto node = impl_of(call).resources.get<MenuNode>(*rid, "a menu");
  if (!node) return node;
  // Items and menus share the MenuNode type, so the lookup alone also accepts a plain item; the
  // kind has to be checked separately.
  if (!holds_items((*node)->kind))
    return std::unexpected(text::format("resource {} is a menu item, not a menu or submenu", *rid));
  return node;
}

// Finds a menu node of whatever kind; callers that need a certain kind check it themselves. The
// handle is returned with the pointer because their error messages quote it.
std::expected<std::pair<Rid, MenuNode*>, std::string> node_arg(BuiltinCall& call, std::string_view what) {
  auto rid = args::handle(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto node = impl_of(call).resources.get<MenuNode>(*rid, what);
  if (!node) return std::unexpected(node.error());
  return std::pair{*rid, *node};
}

// Entries to add to a menu: existing items or submenus, never whole menus.
std::expected<std::vector<Rid>, std::string> entries(BuiltinCall& call) {
  auto items = args::handles(call, "items");
  if (!items) return items;
  // Every handle is checked before the caller changes anything, so one bad handle leaves the menu
  // as it was.
  for (Rid rid : *items) {
    auto node = impl_of(call).resources.get<MenuNode>(rid, "a menu item");
    if (!node) return std::unexpected(node.error());
    if ((*node)->kind == Kind::Menu)
      return std::unexpected(
          text::format("resource {} is a menu: only items and submenus go into a menu", rid));
  }
  return items;
}

// The result has two layers: an error for an accelerator that is refused, and an empty optional
// for an absent or null one, which set_accelerator uses to clear it.
std::expected<std::optional<std::string>, std::string> accelerator_arg(BuiltinCall& call) {
  auto accelerator = args::optional_text(call, "accelerator");
  if (!accelerator || !*accelerator) return accelerator;
  // The converted form is only used as a check. The node keeps the text as the page wrote it, and
  // describe returns that same text.
  if (auto gtk = checked_accelerator(**accelerator); !gtk)
    return std::unexpected(args::invalid(call, "accelerator", gtk.error()));
  return accelerator;
}

// An absent or null "icon" gives an empty reference, which means no icon. Otherwise the result is
// a reference to the image's pixbuf and not its handle, so the item does not look the image up
// again later.
std::expected<GRef<GdkPixbuf>, std::string> icon_arg(BuiltinCall& call) {
  auto rid = args::optional_handle(call, "icon");
  if (!rid) return std::unexpected(rid.error());
  if (!*rid) return GRef<GdkPixbuf>{};
  auto image = impl_of(call).resources.get<ImageResource>(**rid, "an image");
  if (!image) return std::unexpected(image.error());
  return (*image)->pixbuf;
}

// Fills a local node from the arguments and registers it only at the end, so a refused call leaves
// no half-built entry behind. Arguments that do not suit the kind, such as "checked" on a submenu,
// are still type-checked.
void menu_new(BuiltinCall call) {
  auto kind_text = args::text(call, "kind");
  if (!kind_text) return call.respond(std::unexpected(kind_text.error()));
  std::optional<Kind> kind;
  for (auto [name, k] : KINDS)
    if (name == *kind_text) kind = k;
  if (!kind)
    return call.respond(std::unexpected(args::invalid(
        call, "kind",
        text::format("unknown kind `{}`, expected menu, submenu, item, check, icon, predefined or separator",
                     *kind_text))));
  App::Impl& impl = impl_of(call);
  MenuNode node;
  node.kind = *kind;
  auto id = args::optional_text(call, "id");
  if (!id) return call.respond(std::unexpected(id.error()));
  // Without an id the entry takes its own handle as text: if the next handle is 7, the id is "7".
  // This relies on no resource being added between here and the add below.
  node.id = id->value_or(text::format("{}", impl.resources.next));
  auto text = args::optional_text(call, "text");
  if (!text) return call.respond(std::unexpected(text.error()));
  node.text = text->value_or("");
  auto enabled = args::optional_flag(call, "enabled");
  if (!enabled) return call.respond(std::unexpected(enabled.error()));
  node.enabled = enabled->value_or(true);
  auto checked = args::optional_flag(call, "checked");
  if (!checked) return call.respond(std::unexpected(checked.error()));
  node.checked = checked->value_or(false);
  auto accelerator = accelerator_arg(call);
  if (!accelerator) return call.respond(std::unexpected(accelerator.error()));
  node.accelerator = *accelerator;
  auto icon = icon_arg(call);
  if (!icon) return call.respond(std::unexpected(icon.error()));
  node.icon = *icon;
  // Only this kind reads "item", and for it the key is required.
  if (node.kind == Kind::Predefined) {
    auto item = args::text(call, "item");
    if (!item) return call.respond(std::unexpected(item.error()));
    auto found = std::find_if(std::begin(PREDEFINED_ITEMS), std::end(PREDEFINED_ITEMS),
                              [&](auto& p) { return p.first == *item; });
    if (found == std::end(PREDEFINED_ITEMS))
      return call.respond(
          std::unexpected(args::invalid(call, "item", text::format("unknown predefined item `{}`", *item))));
    node.predefined = found->second;
  }
  // A missing "items" makes an empty menu, but an explicit null reaches entries and is refused as
  // a wrong type.
  if (holds_items(node.kind) && args::find(call, "items")) {
    auto items = entries(call);
    if (!items) return call.respond(std::unexpected(items.error()));
    node.items = *items;
  }
  // The action needs the handle before the node is stored, so the handle is read ahead from the
  // counter. It is right only as long as nothing else is added before the add below.
  Rid rid = impl.resources.next;
  if (acts(node.kind)) node.action = GRef<GSimpleAction>::adopt(make_item_action(impl, rid, node));
  // Copied because the node is moved away before the answer is built.
  std::string item_id = node.id;
  impl.resources.add(std::move(node));
  call.respond(nlohmann::json{{"rid", rid}, {"id", item_id}});
}

// Registers a node built in code, reading the handle ahead for the action just as menu_new does.
// The node must be complete when passed in, apart from its action.
Rid add_node(App::Impl& impl, MenuNode node) {
  Rid rid = impl.resources.next;
  if (acts(node.kind)) node.action = GRef<GSimpleAction>::adopt(make_item_action(impl, rid, node));
  return impl.resources.add(std::move(node));
}

// Builds a submenu from predefined entries, with nullopt standing for a separator. Entries are
// registered before the submenu because its list holds their handles: {About, nullopt, Quit} adds
// three nodes and then the submenu as a fourth. The title serves as both id and text.
Rid add_submenu(App::Impl& impl, std::string title, std::initializer_list<std::optional<Predefined>> items) {
  MenuNode submenu;
  submenu.kind = Kind::Submenu;
  submenu.id = title;
  submenu.text = title;
  for (auto item : items) {
    MenuNode entry;
    if (item) {
      entry.kind = Kind::Predefined;
      entry.predefined = *item;
    } else {
      entry.kind = Kind::Separator;
    }
    submenu.items.push_back(add_node(impl, std::move(entry)));
  }
  return add_node(impl, std::move(submenu));
}

// Builds a standard menu and answers its handle without installing it; that takes a separate
// set_as_app_menu call. Each call registers a fresh set of 20 nodes: 15 entries, 4 submenus and
// the menu. Closing the returned handle closes only the menu node, not the other 19.
void create_default(BuiltinCall call) {
  App::Impl& impl = impl_of(call);
  MenuNode menu;
  menu.kind = Kind::Menu;
  menu.id = "default";
  menu.items = {
      add_submenu(impl, impl.context.product_name, {Predefined::About, std::nullopt, Predefined::Quit}),
      add_submenu(impl, "Edit",
                  {Predefined::Undo, Predefined::Redo, std::nullopt, Predefined::Cut, Predefined::Copy,
                   Predefined::Paste, Predefined::SelectAll}),
      add_submenu(impl, "View", {Predefined::Fullscreen}),
      add_submenu(impl, "Window",
                  {Predefined::Minimize, Predefined::Maximize, std::nullopt, Predefined::CloseWindow}),
  };
  Rid rid = add_node(impl, std::move(menu));
  call.respond(nlohmann::json{{"rid", rid}, {"id", "default"}});
}

// Shared by append, prepend and insert. A fixed index wins; otherwise "position" is used if given,
// and the end of the list if not. New entries go in as one block in the order given: adding [8, 9]
// at position 1 of [5, 6, 7] gives [5, 8, 9, 6, 7].
void insert_at(BuiltinCall call, std::optional<std::size_t> fixed) {
  auto menu = container(call);
  if (!menu) return call.respond(std::unexpected(menu.error()));
  auto items = entries(call);
  if (!items) return call.respond(std::unexpected(items.error()));
  std::size_t at = fixed.value_or((*menu)->items.size());
  if (!fixed) {
    if (args::find(call, "position")) {
      auto position = args::number(call, "position");
      if (!position) return call.respond(std::unexpected(position.error()));
      // The size itself is allowed and means the end. The check must precede the cast below, since
      // converting a negative or oversized double to size_t is undefined.
      if (*position < 0 || *position > static_cast<double>((*menu)->items.size()) ||
          *position != std::floor(*position))
        return call.respond(std::unexpected(
            args::invalid(call, "position",
                          text::format("position {} is outside 0 to {}", *position, (*menu)->items.size()))));
      at = static_cast<std::size_t>(*position);
    }
  }
  (*menu)->items.insert((*menu)->items.begin() + static_cast<std::ptrdiff_t>(at), items->begin(),
                        items->end());
  // Called after the list has changed, as in the other handlers that alter what a menu holds or
  // how an entry looks.
  menus_changed(impl_of(call));
  call.respond(nullptr);
}

void append(BuiltinCall call) { insert_at(std::move(call), std::nullopt); }
void prepend(BuiltinCall call) { insert_at(std::move(call), 0); }
void insert(BuiltinCall call) {
  // insert_at takes a missing position to mean the end, so the key is required here to keep insert
  // from quietly appending.
  if (!args::find(call, "position")) return call.respond(std::unexpected(args::missing(call, "position")));
  insert_at(std::move(call), std::nullopt);
}

// Takes an entry out of this menu only. Its resource stays registered, so the same handle can be
// added again or to another menu.
void remove(BuiltinCall call) {
  auto menu = container(call);
  if (!menu) return call.respond(std::unexpected(menu.error()));
  auto item = args::handle(call, "item");
  if (!item) return call.respond(std::unexpected(item.error()));
  auto& items = (*menu)->items;
  // A handle may stand in the list more than once; only the first occurrence is removed.
  auto it = std::find(items.begin(), items.end(), *item);
  if (it == items.end())
    return call.respond(std::unexpected(text::format("the menu holds no item {}", *item)));
  items.erase(it);
  menus_changed(impl_of(call));
  call.respond(nullptr);
}

// Answers the removed entry's handle, or null when the position is past the end.
void remove_at(BuiltinCall call) {
  auto menu = container(call);
  if (!menu) return call.respond(std::unexpected(menu.error()));
  auto position = args::number(call, "position");
  if (!position) return call.respond(std::unexpected(position.error()));
  auto& items = (*menu)->items;
  // Negative and fractional positions also answer null, where insert_at reports an error. The size
  // itself is out of range here because no entry stands there.
  if (*position < 0 || *position != std::floor(*position) || *position >= static_cast<double>(items.size()))
    return call.respond(nullptr);
  // Kept before the erase, since the answer needs it afterwards.
  Rid removed = items[static_cast<std::size_t>(*position)];
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(*position));
  menus_changed(impl_of(call));
  call.respond(removed);
}

// Describes the direct entries in order. Handles that were closed with resources_close are
// skipped, though they stay in the stored list, which is the one that insert_at and remove_at
// count positions in.
void items(BuiltinCall call) {
  auto menu = container(call);
  if (!menu) return call.respond(std::unexpected(menu.error()));
  nlohmann::json out = nlohmann::json::array();
  for (Rid rid : (*menu)->items)
    if (auto node = impl_of(call).resources.get<MenuNode>(rid, "a menu item"))
      out.push_back(describe(rid, **node));
  call.respond(out);
}

void get(BuiltinCall call) {
  auto menu = container(call);
  if (!menu) return call.respond(std::unexpected(menu.error()));
  auto id = args::text(call, "id");
  if (!id) return call.respond(std::unexpected(id.error()));
  // Looks at direct entries only and does not descend into submenus. Ids need not be unique, so
  // the first match wins, and no match answers null.
  for (Rid rid : (*menu)->items)
    if (auto node = impl_of(call).resources.get<MenuNode>(rid, "a menu item"); node && (*node)->id == *id)
      return call.respond(describe(rid, **node));
  call.respond(nullptr);
}

// The menu hides before GTK activates the chosen item, so destroying it inside this signal would
// take the item away too early. The idle callback waits until the main loop is free again, then
// runs once.
void destroy_when_hidden(GtkMenuShell* menu, gpointer) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer m) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(m));
        return G_SOURCE_REMOVE;
      },
      menu, nullptr);
}

// Pops the menu up in the caller's window, at (x, y) of the web view (logical pixels) or at the
// pointer.
void popup(BuiltinCall call) {
  auto rid = args::handle(call, "rid");
  if (!rid) return call.respond(std::unexpected(rid.error()));
  // Only the check is wanted here, as render_menu takes the handle. Unlike set_as_app_menu, this
  // also lets a submenu pop up on its own.
  if (auto menu = container(call); !menu) return call.respond(std::unexpected(menu.error()));
  auto x = args::optional_number(call, "x");
  if (!x) return call.respond(std::unexpected(x.error()));
  auto y = args::optional_number(call, "y");
  if (!y) return call.respond(std::unexpected(y.error()));
  App::Impl& impl = impl_of(call);
  std::vector<Accel> accels;
  GMenu* model = render_menu(impl, *rid, accels);
  GtkWidget* menu = gtk_menu_new_from_model(G_MENU_MODEL(model));
  // The GTK menu holds its own reference to the model, so the local one can go.
  g_object_unref(model);
  // Attaching the menu to the window is what lets GTK find the actions behind its entries; without
  // it they would have nothing to activate.
  gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(call.window.window), nullptr);
  g_signal_connect(menu, "deactivate", G_CALLBACK(destroy_when_hidden), nullptr);
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(call.window.web_view));
  // Both coordinates are needed: with only one, or before the web view has a GdkWindow, the menu
  // opens at the pointer instead. Fractions are cut off, so x = 10.7 becomes 10.
  if (*x && *y && gdk) {
    GdkRectangle at{static_cast<int>(**x), static_cast<int>(**y), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdk, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
  }
  call.respond(nullptr);
}

// Serves both the application-menu and the window-menu command. Only the handle is kept, so later
// changes to the menu's nodes concern the installed menu too, and resources_close clears the
// handle when the menu is closed.
void set_as_app_menu(BuiltinCall call) {
  auto rid = args::handle(call, "rid");
  if (!rid) return call.respond(std::unexpected(rid.error()));
  auto node = impl_of(call).resources.get<MenuNode>(*rid, "a menu");
  if (!node) return call.respond(std::unexpected(node.error()));
  // Submenus are refused as well: the menu bar needs a whole menu as its root.
  if ((*node)->kind != Kind::Menu)
    return call.respond(std::unexpected(text::format("resource {} is not a menu", *rid)));
  impl_of(call).installed_menu = *rid;
  menus_changed(impl_of(call));
  call.respond(nullptr);
}

// Registered although it always refuses, so the page gets a reason and not an unknown command. No
// arguments are read.
void unsupported_help(BuiltinCall call) {
  call.respond(
      std::unexpected(args::unsupported(call, "GTK applications have no application-wide help menu")));
}

void unsupported_window_list(BuiltinCall call) {
  call.respond(
      std::unexpected(args::unsupported(call, "GTK applications have no system-kept window-list menu")));
}

// Works for every node kind, submenus and menus included, because node_arg does not check the
// kind.
void get_text(BuiltinCall call) {
  auto node = node_arg(call, "a menu item");
  if (!node) return call.respond(std::unexpected(node.error()));
  call.respond(node->second->text);
}

// All arguments are read before the node is touched, so a bad "text" leaves the old one in place.
void set_text(BuiltinCall call) {
  auto node = node_arg(call, "a menu item");
  if (!node) return call.respond(std::unexpected(node.error()));
  auto text = args::text(call, "text");
  if (!text) return call.respond(std::unexpected(text.error()));
  node->second->text = *text;
  menus_changed(impl_of(call));
  call.respond(nullptr);
}

void is_enabled(BuiltinCall call) {
  auto node = node_arg(call, "a menu item");
  if (!node) return call.respond(std::unexpected(node.error()));
  call.respond(node->second->enabled);
}

void set_enabled(BuiltinCall call) {
  auto node = node_arg(call, "a menu item");
  if (!node) return call.respond(std::unexpected(node.error()));
  auto enabled = args::flag(call, "enabled");
  if (!enabled) return call.respond(std::unexpected(enabled.error()));
  node->second->enabled = *enabled;
  // Items bound to the action follow its state by themselves, so menus_changed is not called.
  // Nodes without an action only have the stored flag updated.
  if (node->second->action) g_simple_action_set_enabled(node->second->action.get(), *enabled);
  call.respond(nullptr);
}

// Adds the kind check to node_arg. An error from the lookup skips the check and is passed on
// unchanged.
std::expected<std::pair<Rid, MenuNode*>, std::string> check_item(BuiltinCall& call) {
  auto node = node_arg(call, "a check item");
  if (node && node->second->kind != Kind::Check)
    return std::unexpected(text::format("resource {} is not a check item", node->first));
  return node;
}

void is_checked(BuiltinCall call) {
  auto node = check_item(call);
  if (!node) return call.respond(std::unexpected(node.error()));
  call.respond(node->second->checked);
}

void set_checked(BuiltinCall call) {
  auto node = check_item(call);
  if (!node) return call.respond(std::unexpected(node.error()));
  auto checked = args::flag(call, "checked");
  if (!checked) return call.respond(std::unexpected(checked.error()));
  node->second->checked = *checked;
  // Needs no null test: check items get their action when they are created, and check_item has
  // ruled out other kinds. The action takes over the floating variant, so nothing is left to
  // release.
  g_simple_action_set_state(node->second->action.get(), g_variant_new_boolean(*checked));
  call.respond(nullptr);
}

// Leaving "icon" out, or sending null, removes the current icon.
void set_icon(BuiltinCall call) {
  auto node = node_arg(call, "an icon item");
  if (!node) return call.respond(std::unexpected(node.error()));
  if (node->second->kind != Kind::Icon)
    return call.respond(std::unexpected(text::format("resource {} is not an icon item", node->first)));
  auto icon = icon_arg(call);
  if (!icon) return call.respond(std::unexpected(icon.error()));
  node->second->icon = *icon;
  menus_changed(impl_of(call));
  call.respond(nullptr);
}

void set_accelerator(BuiltinCall call) {
  auto node = node_arg(call, "a menu item");
  if (!node) return call.respond(std::unexpected(node.error()));
  // Menus, submenus, predefined entries and separators have no action of their own that a key
  // could trigger.
  if (!acts(node->second->kind))
    return call.respond(std::unexpected(text::format("resource {} takes no accelerator", node->first)));
  // An absent or null "accelerator" clears the old one; an invalid one is refused before the node
  // changes.
  auto accelerator = accelerator_arg(call);
  if (!accelerator) return call.respond(std::unexpected(accelerator.error()));
  node->second->accelerator = *accelerator;
  menus_changed(impl_of(call));
  call.respond(nullptr);
}

}  // namespace

// The short handler names are local to this source file, where remove also hides the C library's
// global function of that name.
std::vector<Builtin> menu_builtins() {
  return {
      {"shell:menu_new", "menu:new", menu_new},
      {"shell:menu_create_default", "menu:create-default", create_default},
      {"shell:menu_append", "menu:append", append},
      {"shell:menu_prepend", "menu:prepend", prepend},
      {"shell:menu_insert", "menu:insert", insert},
      {"shell:menu_remove", "menu:remove", remove},
      {"shell:menu_remove_at", "menu:remove-at", remove_at},
      {"shell:menu_items", "menu:items", items},
      {"shell:menu_get", "menu:get", get},
      {"shell:menu_popup", "menu:popup", popup},
      {"shell:menu_set_as_app_menu", "menu:set-as-app-menu", set_as_app_menu},
      // Every window shows the application's menu bar: a window's menu is that bar.
      {"shell:menu_set_as_window_menu", "menu:set-as-window-menu", set_as_app_menu},
      {"shell:menu_set_as_help_menu", "menu:set-as-help-menu-for-nsapp", unsupported_help},
      {"shell:menu_set_as_windows_menu", "menu:set-as-windows-menu-for-nsapp", unsupported_window_list},
      {"shell:menu_text", "menu:text", get_text},
      {"shell:menu_set_text", "menu:set-text", set_text},
      {"shell:menu_is_enabled", "menu:is-enabled", is_enabled},
      {"shell:menu_set_enabled", "menu:set-enabled", set_enabled},
      {"shell:menu_is_checked", "menu:is-checked", is_checked},
      {"shell:menu_set_checked", "menu:set-checked", set_checked},
      {"shell:menu_set_icon", "menu:set-icon", set_icon},
      {"shell:menu_set_accelerator", "menu:set-accelerator", set_accelerator},
  };
}

}  // namespace shell
