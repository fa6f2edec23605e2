// The menu bar on GTK: a GMenu model shown by the application window, own items as one action with
// the item's id as target, predefined items as actions of their own acting on the active window.
#include "app_impl.h"

#include "text.h"

namespace shell {
namespace {

constexpr const char* OWN_ACTION = "shell-menu";

App::Impl& impl_from(gpointer data) { return *static_cast<App::Impl*>(data); }

// Falls back to the first window when GTK's active window is not in impl.windows, and returns null
// only when there are no windows. Callers must test for null.
WindowState* active_state(App::Impl& impl) {
  GtkWindow* active = gtk_application_get_active_window(impl.gtk);
  for (auto& state : impl.windows)
    if (state->window.window == active) return state.get();
  return impl.windows.empty() ? nullptr : impl.windows.front().get();
}

// The parameter is the item's id, since all own items share this one action. The string belongs to
// the variant, so a handler that keeps it must copy it.
void on_own_item(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto& impl = impl_from(data);
  if (impl.menu_event) impl.menu_event(impl.app, g_variant_get_string(parameter, nullptr));
}

// Editing commands go to the active window's web view and are dropped when no window exists.
void editing(gpointer data, const char* command) {
  if (WindowState* state = active_state(impl_from(data)))
    webkit_web_view_execute_editing_command(state->window.web_view, command);
}

void on_undo(GSimpleAction*, GVariant*, gpointer data) { editing(data, WEBKIT_EDITING_COMMAND_UNDO); }
void on_redo(GSimpleAction*, GVariant*, gpointer data) { editing(data, WEBKIT_EDITING_COMMAND_REDO); }
void on_cut(GSimpleAction*, GVariant*, gpointer data) { editing(data, WEBKIT_EDITING_COMMAND_CUT); }
void on_copy(GSimpleAction*, GVariant*, gpointer data) { editing(data, WEBKIT_EDITING_COMMAND_COPY); }
void on_paste(GSimpleAction*, GVariant*, gpointer data) { editing(data, WEBKIT_EDITING_COMMAND_PASTE); }
void on_select_all(GSimpleAction*, GVariant*, gpointer data) {
  editing(data, WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

void on_about(GSimpleAction*, GVariant*, gpointer data) {
  auto& impl = impl_from(data);
  WindowState* state = active_state(impl);
  GtkWindow* parent = state ? state->window.window : nullptr;
  // The icon is borrowed from the window and must not be released here. A null logo does not cut
  // the property list below short, because GTK reads names and values in pairs and stops only at a
  // null name.
  GdkPixbuf* logo = parent ? gtk_window_get_icon(parent) : nullptr;
  gtk_show_about_dialog(parent, "program-name", impl.context.product_name.c_str(), "version",
                        impl.context.version.c_str(), "logo", logo, nullptr);
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) {
  g_application_quit(G_APPLICATION(impl_from(data).gtk));
}

// Asks the window to close as its title bar button would, so close handlers get their say; on_quit
// ends the application without asking each window.
void on_close_window(GSimpleAction*, GVariant*, gpointer data) {
  if (WindowState* state = active_state(impl_from(data))) gtk_window_close(state->window.window);
}

void on_minimize(GSimpleAction*, GVariant*, gpointer data) {
  if (WindowState* state = active_state(impl_from(data))) gtk_window_iconify(state->window.window);
}

void on_maximize(GSimpleAction*, GVariant*, gpointer data) {
  if (WindowState* state = active_state(impl_from(data))) {
    GtkWindow* window = state->window.window;
    if (gtk_window_is_maximized(window))
      gtk_window_unmaximize(window);
    else
      gtk_window_maximize(window);
  }
}

void on_fullscreen(GSimpleAction*, GVariant*, gpointer data) {
  if (WindowState* state = active_state(impl_from(data))) {
    GtkWindow* window = state->window.window;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // A window that is not realised has no GdkWindow yet and counts as not fullscreen.
    bool fullscreen = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
    if (fullscreen)
      gtk_window_unfullscreen(window);
    else
      gtk_window_fullscreen(window);
  }
}

struct PredefinedAction {
  Predefined which;
  const char* name;
  void (*activate)(GSimpleAction*, GVariant*, gpointer);
};

// Drives both the registration in add_menu_actions and the name lookup in predefined_action. A new
// Predefined value needs a row here and a case in predefined_info; without a row the lookup yields
// the first entry, About.
constexpr PredefinedAction PREDEFINED[] = {
    {Predefined::About, "shell-about", on_about},
    {Predefined::Quit, "shell-quit", on_quit},
    {Predefined::CloseWindow, "shell-close-window", on_close_window},
    {Predefined::Undo, "shell-undo", on_undo},
    {Predefined::Redo, "shell-redo", on_redo},
    {Predefined::Cut, "shell-cut", on_cut},
    {Predefined::Copy, "shell-copy", on_copy},
    {Predefined::Paste, "shell-paste", on_paste},
    {Predefined::SelectAll, "shell-select-all", on_select_all},
    {Predefined::Minimize, "shell-minimize", on_minimize},
    {Predefined::Maximize, "shell-maximize", on_maximize},
    {Predefined::Fullscreen, "shell-fullscreen", on_fullscreen},
};

const PredefinedAction& predefined_action(Predefined which) {
  for (const auto& action : PREDEFINED)
    if (action.which == which) return action;
  return PREDEFINED[0];
}

}  // namespace

// Returns the bare name; menus and accelerators must put `app.` in front, because the actions live
// in the application's action map.
const char* predefined_action_name(Predefined which) { return predefined_action(which).name; }

// The GTK accelerator, checked by GTK's own parser.
std::expected<std::string, std::string> checked_accelerator(std::string_view accelerator) {
  // The translation rejects unknown modifiers and key names with a precise message. GTK's parser
  // then has the last word, and reports failure by leaving the key at zero.
  auto gtk = gtk_accelerator(accelerator);
  if (!gtk) return gtk;
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(gtk->c_str(), &key, &modifiers);
  if (key == 0) return std::unexpected(text::format("invalid accelerator `{}`", accelerator));
  return gtk;
}

// Must run before install_menu or replace_menubar, which fill the model created here. `impl` is
// handed to the signal handlers as a plain pointer, so it has to outlive the actions.
void add_menu_actions(App::Impl& impl) {
  // GtkApplicationWindow reads the application's menu bar when it is realised and never again, so the
  // bar is one model set before any window exists, whose content install_menu replaces.
  impl.menubar = g_menu_new();
  gtk_application_set_menubar(impl.gtk, G_MENU_MODEL(impl.menubar));
  // The string parameter type has to agree with the string target install_menu puts on each own
  // item, or GTK would not let the item activate.
  GSimpleAction* own = g_simple_action_new(OWN_ACTION, G_VARIANT_TYPE_STRING);
  g_signal_connect(own, "activate", G_CALLBACK(on_own_item), &impl);
  g_action_map_add_action(G_ACTION_MAP(impl.gtk), G_ACTION(own));
  // The action map holds its own reference, so the one from creation is dropped.
  g_object_unref(own);
  for (const auto& predefined : PREDEFINED) {
    GSimpleAction* action = g_simple_action_new(predefined.name, nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(predefined.activate), &impl);
    g_action_map_add_action(G_ACTION_MAP(impl.gtk), G_ACTION(action));
    g_object_unref(action);
  }
}

// Builds a complete bar from `menu` and swaps it in only on success; an error leaves the present
// bar and its shortcuts as they were.
std::expected<void, std::string> install_menu(App::Impl& impl, const MenuBar& menu) {
  std::vector<Accel> accels;
  GMenu* bar = g_menu_new();
  auto fail = [&](std::string message) -> std::expected<void, std::string> {
    g_object_unref(bar);
    return std::unexpected(std::move(message));
  };
  for (const Menu& submenu : menu.menus) {
    GMenu* model = g_menu_new();
    GMenu* section = g_menu_new();
    // GTK draws lines between sections, so a separator just ends the current one. Empty sections
    // are not added, which makes leading, trailing and doubled separators vanish: A, separator,
    // separator, B gives two sections and one line.
    auto close_section = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
        g_menu_append_section(model, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      // A fresh section is created even after the last item, so `section` is valid whenever it is
      // released.
      section = g_menu_new();
    };
    // Errors are noted and the loop is left, so that the section and model are released in one
    // place below it.
    std::optional<std::string> error;
    for (const MenuItem& item : submenu.items) {
      if (item.kind == MenuItem::Kind::Separator) {
        close_section();
        continue;
      }
      std::string label, action;
      std::optional<std::string> accelerator;
      GMenuItem* entry = nullptr;
      if (item.kind == MenuItem::Kind::Own) {
        if (item.id.empty()) {
          error = text::format("menu `{}`: an item has no id", submenu.title);
          break;
        }
        // Own titles are shown as they are: no mnemonics.
        std::string title;
        // `save_as` is stored as `save__as`, which GTK shows with a single underscore.
        for (char c : item.title) {
          title.push_back(c);
          if (c == '_') title.push_back('_');
        }
        entry = g_menu_item_new(title.c_str(), nullptr);
        // The id is passed as a separate value, so it need not be parsed out of an action string.
        // The item takes over the floating variant.
        g_menu_item_set_action_and_target_value(entry, text::format("app.{}", OWN_ACTION).c_str(),
                                                g_variant_new_string(item.id.c_str()));
        // The `action::target` form is what GTK expects when a shortcut is bound to one particular
        // target of a shared action.
        action = text::format("app.{}::{}", OWN_ACTION, item.id);
        accelerator = item.accelerator;
      } else {
        PredefinedInfo info = predefined_info(item.predefined, impl.context.product_name);
        action = text::format("app.{}", predefined_action(item.predefined).name);
        entry = g_menu_item_new(info.label.c_str(), action.c_str());
        if (info.accelerator) accelerator = std::string(*info.accelerator);
      }
      if (accelerator) {
        auto gtk = checked_accelerator(*accelerator);
        if (!gtk) {
          // The entry is not in the section yet, so nothing else would release it.
          g_object_unref(entry);
          error = text::format("menu item `{}`: {}", item.kind == MenuItem::Kind::Own ? item.id : item.title,
                               gtk.error());
          break;
        }
        // The attribute makes the entry show its shortcut; the application-wide key binding is
        // made from `accels` in replace_menubar.
        g_menu_item_set_attribute(entry, "accel", "s", gtk->c_str());
        accels.push_back({action, *gtk});
      }
      g_menu_append_item(section, entry);
      g_object_unref(entry);
    }
    // Adds the items after the last separator, and runs on the error path too.
    close_section();
    g_object_unref(section);
    if (error) {
      g_object_unref(model);
      return fail(*error);
    }
    g_menu_append_submenu(bar, submenu.title.c_str(), G_MENU_MODEL(model));
    g_object_unref(model);
  }
  // Nothing is installed until the whole bar is built; the host's bar replaces a page's menu.
  impl.installed_menu.reset();
  // With installed_menu empty, a later menus_changed leaves this bar alone.
  replace_menubar(impl, bar, accels);
  g_object_unref(bar);
  return {};
}

// Changes the contents of impl.menubar and keeps the object itself, since the windows are attached
// to it. The caller still owns `bar`.
void replace_menubar(App::Impl& impl, GMenu* bar, const std::vector<Accel>& accels) {
  gchar** previous = gtk_application_list_action_descriptions(impl.gtk);
  // Clears every shortcut bound on the application, so that those of vanished entries stop
  // working.
  for (gchar** name = previous; name && *name; ++name) {
    const char* none[] = {nullptr};
    gtk_application_set_accels_for_action(impl.gtk, *name, none);
  }
  g_strfreev(previous);
  // Each call replaces the action's whole list, so if two entries share an action and target, the
  // later shortcut wins.
  for (const Accel& accel : accels) {
    const char* list[] = {accel.accelerator.c_str(), nullptr};
    gtk_application_set_accels_for_action(impl.gtk, accel.action.c_str(), list);
  }
  g_menu_remove_all(impl.menubar);
  for (int i = 0, n = g_menu_model_get_n_items(G_MENU_MODEL(bar)); i < n; ++i) {
    // The copied item carries the attributes and links, so the submenus are shared with `bar` and
    // stay alive after the caller releases it.
    GMenuItem* item = g_menu_item_new_from_model(G_MENU_MODEL(bar), i);
    g_menu_append_item(impl.menubar, item);
    g_object_unref(item);
  }
}

}  // namespace shell
