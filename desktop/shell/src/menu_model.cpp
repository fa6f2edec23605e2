// The page's menus as GMenu models: items act through one action each ("app.shell-item-<handle>"),
// whose enabled state and check state are the item's, so GTK's menu bar, pop-up menus and the tray's
// menu all show the same entries.
#include "app_impl.h"
#include "text.h"

namespace shell {
namespace {

constexpr int MAX_DEPTH = 16;  // a submenu that holds itself ends here

// Data of one action's handler. It keeps the handle and not the node, so an item closed while its
// action still exists is noticed at lookup.
struct Activation {
  App::Impl* impl;
  Rid rid;
};

void on_item_activate(GSimpleAction* action, GVariant*, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  App::Impl& impl = *activation->impl;
  auto node = impl.resources.get<MenuNode>(activation->rid, "a menu item");
  if (!node) return;
  // Connecting an activate handler turns off GSimpleAction's own toggling, so the flip happens
  // here. The node is changed first and the action copies it, which keeps both in step before the
  // event goes out.
  if ((*node)->kind == MenuNode::Kind::Check) {
    (*node)->checked = !(*node)->checked;
    g_simple_action_set_state(action, g_variant_new_boolean((*node)->checked));
  }
  deliver_event(impl, "shell:menu-activated", nlohmann::json{{"id", (*node)->id}, {"rid", activation->rid}},
                std::nullopt);
}

// GLib calls this when the handler's closure is destroyed, which ends the ownership begun in
// make_item_action.
void free_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// Own titles are shown as they are: no mnemonics.
std::string plain_label(std::string_view text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '_') out.push_back('_');
  }
  return out;
}

// Appends the entries for `items` to `model`, split into sections at separators, and calls itself
// for submenus. All levels add to the same `accels`, so the caller gets one flat list of
// shortcuts.
void render_items(App::Impl& impl, const std::vector<Rid>& items, GMenu* model, std::vector<Accel>& accels,
                  int depth) {
  GMenu* section = g_menu_new();
  auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
      g_menu_append_section(model, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
    section = g_menu_new();
  };
  for (Rid rid : items) {
    auto found = impl.resources.get<MenuNode>(rid, "a menu item");
    if (!found) continue;  // closed meanwhile
    const MenuNode& node = **found;
    std::optional<std::string> accelerator;
    std::string action;
    GMenuItem* entry = nullptr;
    switch (node.kind) {
      case MenuNode::Kind::Separator:
        close_section();
        // Inside the switch, `continue` goes on to the next handle and skips the code below that
        // would use a null `entry`.
        continue;
      case MenuNode::Kind::Menu:
        continue;  // a whole menu is never an entry
      case MenuNode::Kind::Submenu: {
        // The top level is depth 0, so the deepest call runs at 16 and a submenu met there is left
        // out.
        if (depth >= MAX_DEPTH) continue;
        GMenu* submenu = g_menu_new();
        render_items(impl, node.items, submenu, accels, depth + 1);
        entry = g_menu_item_new_submenu(plain_label(node.text).c_str(), G_MENU_MODEL(submenu));
        // The entry holds its own reference to the submenu.
        g_object_unref(submenu);
        break;
      }
      case MenuNode::Kind::Predefined: {
        PredefinedInfo info = predefined_info(node.predefined, impl.context.product_name);
        action = text::format("app.{}", predefined_action_name(node.predefined));
        // A text set on the node replaces the standard label and loses the mnemonic. The temporary
        // strings live until the call returns, so their c_str pointers stay valid for it.
        entry = g_menu_item_new(node.text.empty() ? info.label.c_str() : plain_label(node.text).c_str(),
                                action.c_str());
        if (info.accelerator) accelerator = std::string(*info.accelerator);
        break;
      }
      case MenuNode::Kind::Item:
      case MenuNode::Kind::Check:
      case MenuNode::Kind::Icon:
        action = text::format("app.shell-item-{}", rid);
        entry = g_menu_item_new(plain_label(node.text).c_str(), action.c_str());
        if (node.icon) g_menu_item_set_icon(entry, G_ICON(node.icon.get()));
        accelerator = node.accelerator;
        break;
    }
    if (accelerator) {
      // A shortcut that cannot be parsed is dropped and the entry stays, whereas install_menu
      // fails as a whole.
      if (auto gtk = checked_accelerator(*accelerator)) {
        g_menu_item_set_attribute(entry, "accel", "s", gtk->c_str());
        accels.push_back({action, *gtk});
      }
    }
    g_menu_append_item(section, entry);
    g_object_unref(entry);
  }
  close_section();
  g_object_unref(section);
}

}  // namespace

// The caller owns the returned reference; the action map holds another. The action's name is built
// from the handle and must match the one render_items writes into the entries.
GSimpleAction* make_item_action(App::Impl& impl, Rid rid, const MenuNode& node) {
  std::string name = text::format("shell-item-{}", rid);
  GSimpleAction* action =
      node.kind == MenuNode::Kind::Check
          ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(node.checked))
          : g_simple_action_new(name.c_str(), nullptr);
  g_simple_action_set_enabled(action, node.enabled);
  // The Activation is freed together with the handler.
  g_signal_connect_data(action, "activate", G_CALLBACK(on_item_activate), new Activation{&impl, rid},
                        free_activation, GConnectFlags{});
  g_action_map_add_action(G_ACTION_MAP(impl.gtk), G_ACTION(action));
  return action;
}

// The caller owns the returned model. A handle that no longer resolves gives an empty model, not
// null.
GMenu* render_menu(App::Impl& impl, Rid menu, std::vector<Accel>& accels) {
  GMenu* model = g_menu_new();
  if (auto node = impl.resources.get<MenuNode>(menu, "a menu"))
    render_items(impl, (*node)->items, model, accels, 0);
  return model;
}

// Rendered models are snapshots of the nodes, so this has to be called after the nodes change. The
// bar is rebuilt only while installed_menu is set; the trays are told in either case.
void menus_changed(App::Impl& impl) {
  if (impl.installed_menu) {
    std::vector<Accel> accels;
    GMenu* bar = render_menu(impl, *impl.installed_menu, accels);
    replace_menubar(impl, bar, accels);
    g_object_unref(bar);
  }
  trays_menus_changed(impl);
}

}  // namespace shell
