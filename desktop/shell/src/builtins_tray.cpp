// Tray icons as StatusNotifierItems (libayatana-appindicator): the icon is written as a PNG into the
// tray's temporary directory, which the item names as its icon theme path.
#include "builtin_args.h"
#include "builtins.h"
#include "text.h"

#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <system_error>

namespace shell {

namespace fs = std::filesystem;

// Keeps the page's tray icons, each a Tray held by the resource table and reached in later calls
// by its rid. tray_new sets up the temporary directory and the indicator, then the icon, then the
// menu, and only then makes the item active and adds it to the table. Calls that change the icon
// or the menu update the Tray's fields and run show_icon or show_menu to pass them on to the
// indicator. When the table entry goes, the destructor cleans up, including the icon file.
struct Tray {
  App::Impl* impl = nullptr;
  std::string id;  // the page's name for it
  AppIndicator* indicator = nullptr;
  // A handle, looked up again at each show_menu, so a menu that has left the table is replaced by
  // an empty one.
  std::optional<Rid> menu;
  GtkWidget* gtk_menu = nullptr;
  fs::path temp_dir;
  GRef<GdkPixbuf> icon;  // nothing: the window icon, else a themed icon
  // The file last written by show_icon, empty while a themed icon is shown. The full path is kept
  // so that the file can still be deleted after temp_dir has changed.
  fs::path icon_file;
  unsigned serial = 0;
  std::string title;

  ~Tray() {
    if (indicator) g_object_unref(indicator);
    if (gtk_menu) gtk_widget_destroy(gtk_menu);
    remove_icon_file();
  }
  void remove_icon_file() {
    // With an error_code a failed removal is ignored instead of thrown, which matters because the
    // destructor calls this.
    std::error_code ignored;
    if (!icon_file.empty()) fs::remove(icon_file, ignored);
    icon_file.clear();
  }
};

namespace {

// The indicator's id becomes a D-Bus object path element: letters, digits and '_'.
std::string bus_safe(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back(g_ascii_isalnum(c) ? c : '_');
  return out.empty() ? "tray" : out;
}

fs::path default_temp_dir(const App::Impl& impl) {
  return fs::path(g_get_user_runtime_dir()) / impl.context.identifier / "tray";
}

GRef<GdkPixbuf> window_icon(const App::Impl& impl) {
  const auto& icon = impl.context.window_icon;
  // The buffer must hold exactly four bytes per pixel, so 32 x 32 needs 4096. A shorter one would
  // be read past its end; on a mismatch the icon counts as absent and show_icon takes the themed
  // one.
  if (!icon || icon->width <= 0 || icon->rgba.size() != std::size_t(icon->width * icon->height * 4))
    return {};
  // g_bytes_new copies the pixels, so the pixbuf does not depend on window_icon staying alive. The
  // pixbuf holds its own reference to the bytes, hence the unref right after.
  GBytes* bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon->width, icon->height,
                                                icon->width * 4);
  g_bytes_unref(bytes);
  return GRef<GdkPixbuf>::adopt(pixbuf);
}

// Writes the icon under a new name (hosts cache by name) and points the item at it.
std::expected<void, std::string> show_icon(Tray& tray) {
  GRef<GdkPixbuf> icon = tray.icon ? tray.icon : window_icon(*tray.impl);
  if (!icon) {
    tray.remove_icon_file();
    // A name from the icon theme needs no file, so the old one is deleted and the temporary
    // directory is not created.
    app_indicator_set_icon_full(tray.indicator, "application-x-executable", tray.title.c_str());
    return {};
  }
  if (g_mkdir_with_parents(tray.temp_dir.c_str(), 0700) != 0)
    return std::unexpected(text::format("unable to create the tray's directory {}: {}",
                                        tray.temp_dir.string(), g_strerror(errno)));
  // For the id main the first write is main-1, the next main-2. The counter goes up even if saving
  // fails, so one tray does not use a name twice.
  std::string name = text::format("{}-{}", bus_safe(tray.id), ++tray.serial);
  fs::path file = tray.temp_dir / (name + ".png");
  GError* error = nullptr;
  // The new file is written before the old one is removed, so a failure here leaves the earlier
  // icon on show.
  if (!gdk_pixbuf_save(icon.get(), file.c_str(), "png", &error, nullptr)) {
    std::string message = text::format("unable to write the tray icon {}: {}", file.string(), error->message);
    g_error_free(error);
    return std::unexpected(message);
  }
  tray.remove_icon_file();
  tray.icon_file = file;
  // The item looks the name up in this directory, without .png. Both are set each time, since the
  // directory may have changed since the last icon.
  app_indicator_set_icon_theme_path(tray.indicator, tray.temp_dir.c_str());
  app_indicator_set_icon_full(tray.indicator, name.c_str(), tray.title.c_str());
  return {};
}

// The indicator shows a GtkMenu; its items act through the application's actions, so it is attached
// to an application window. Without a menu of the page's it shows an empty one.
void show_menu(Tray& tray) {
  App::Impl& impl = *tray.impl;
  GtkWidget* menu = nullptr;
  if (tray.menu && impl.resources.get<MenuNode>(*tray.menu, "a menu")) {
    std::vector<Accel> accels;
    GMenu* model = render_menu(impl, *tray.menu, accels);
    menu = gtk_menu_new_from_model(G_MENU_MODEL(model));
    g_object_unref(model);
  } else {
    // An appindicator without a menu is not shown, so an empty one is made.
    menu = gtk_menu_new();
  }
  // The menu finds the actions through the widget it is attached to; while no window exists this
  // step is skipped.
  if (!impl.windows.empty() && impl.windows.front()->window.window)
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(impl.windows.front()->window.window), nullptr);
  gtk_widget_show_all(menu);
  app_indicator_set_menu(tray.indicator, GTK_MENU(menu));
  if (tray.gtk_menu) gtk_widget_destroy(tray.gtk_menu);
  tray.gtk_menu = menu;
}

// The pointer is borrowed from the table's shared_ptr and holds only as long as the entry does, so
// it must not be kept after the call.
std::expected<Tray*, std::string> tray_arg(BuiltinCall& call) {
  auto rid = args::handle(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto tray = impl_of(call).resources.get<TrayResource>(*rid, "a tray icon");
  if (!tray) return std::unexpected(tray.error());
  return (*tray)->tray.get();
}

// Walks the whole table and compares only the trays in it; tray_new refuses duplicates, so at most
// one matches.
std::optional<Rid> find_tray(App::Impl& impl, std::string_view id) {
  for (auto& [rid, resource] : impl.resources.table)
    if (auto* tray = std::get_if<TrayResource>(&resource); tray && tray->tray->id == id) return rid;
  return std::nullopt;
}

std::string no_tooltip(const BuiltinCall& call) {
  return args::unsupported(call, "status notifier items made with libayatana-appindicator carry no tooltip");
}
std::string no_template(const BuiltinCall& call) {
  return args::unsupported(call, "template icons (tinted by the system) exist only on macOS");
}
std::string left_click_menu(const BuiltinCall& call) {
  return args::unsupported(call, "the desktop's status notifier host always opens the menu on a click");
}

// Checks everything before the tray is touched, so a bad handle leaves the present menu alone. A
// call without a menu clears the handle and shows an empty one.
std::expected<void, std::string> set_menu_arg(BuiltinCall& call, Tray& tray) {
  auto menu = args::optional_handle(call, "menu");
  if (!menu) return std::unexpected(menu.error());
  if (*menu) {
    auto node = impl_of(call).resources.get<MenuNode>(**menu, "a menu");
    if (!node) return std::unexpected(node.error());
    if ((*node)->kind != MenuNode::Kind::Menu && (*node)->kind != MenuNode::Kind::Submenu)
      return std::unexpected(text::format("resource {} is not a menu", **menu));
  }
  tray.menu = *menu;
  show_menu(tray);
  return {};
}

std::expected<void, std::string> set_icon_arg(BuiltinCall& call, Tray& tray) {
  auto icon = args::optional_handle(call, "icon");
  if (!icon) return std::unexpected(icon.error());
  if (*icon) {
    auto image = impl_of(call).resources.get<ImageResource>(**icon, "an image");
    if (!image) return std::unexpected(image.error());
    // Keeps the pixbuf, not the handle, so show_icon can write the icon again without looking the
    // image up.
    tray.icon = (*image)->pixbuf;
  } else {
    tray.icon = {};
  }
  return show_icon(tray);
}

void tray_new(BuiltinCall call) {
  App::Impl& impl = impl_of(call);
  auto id = args::optional_text(call, "id");
  if (!id) return call.respond(std::unexpected(id.error()));
  // With resources.next at 7 and no id given, the name is tray-7. It goes through the same
  // duplicate check, as the page may have chosen that name itself.
  std::string tray_id = id->value_or(text::format("tray-{}", impl.resources.next));
  if (find_tray(impl, tray_id))
    return call.respond(std::unexpected(text::format("a tray icon with id `{}` exists already", tray_id)));
  // These checks refuse only what the item cannot do: a null tooltip, icon_as_template false and
  // show_menu_on_left_click true match its behaviour anyway and pass.
  if (auto tooltip = args::find(call, "tooltip"); tooltip && !tooltip->is_null())
    return call.respond(std::unexpected(no_tooltip(call)));
  if (auto as_template = args::find(call, "icon_as_template");
      as_template && as_template->is_boolean() && as_template->get<bool>())
    return call.respond(std::unexpected(no_template(call)));
  if (auto left = args::find(call, "show_menu_on_left_click");
      left && left->is_boolean() && !left->get<bool>())
    return call.respond(std::unexpected(left_click_menu(call)));
  auto title = args::optional_text(call, "title");
  if (!title) return call.respond(std::unexpected(title.error()));
  auto temp_dir = args::optional_text(call, "temp_dir_path");
  if (!temp_dir) return call.respond(std::unexpected(temp_dir.error()));

  // From here an early return destroys the Tray, and with it the indicator and any icon file
  // written, since the table does not hold it yet.
  auto tray = std::make_shared<Tray>();
  tray->impl = &impl;
  tray->id = tray_id;
  tray->title = title->value_or("");
  tray->temp_dir = *temp_dir ? fs::path(**temp_dir) : default_temp_dir(impl);
  // The identifier demo.app and the id main-1 give demo_app_main_1.
  std::string indicator_id = bus_safe(text::format("{}_{}", impl.context.identifier, tray_id));
  tray->indicator = app_indicator_new(indicator_id.c_str(), "application-x-executable",
                                      APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_title(tray->indicator,
                          tray->title.empty() ? impl.context.product_name.c_str() : tray->title.c_str());
  if (!tray->title.empty())
    app_indicator_set_label(tray->indicator, tray->title.c_str(), tray->title.c_str());
  if (auto icon = set_icon_arg(call, *tray); !icon) return call.respond(std::unexpected(icon.error()));
  if (auto menu = set_menu_arg(call, *tray); !menu) return call.respond(std::unexpected(menu.error()));
  // A new indicator starts passive, so nothing appears until its icon and menu are both in place.
  app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_ACTIVE);
  Rid rid = impl.resources.add(TrayResource{std::move(tray)});
  call.respond(nlohmann::json{{"rid", rid}, {"id", tray_id}});
}

void get_by_id(BuiltinCall call) {
  auto id = args::text(call, "id");
  if (!id) return call.respond(std::unexpected(id.error()));
  auto rid = find_tray(impl_of(call), *id);
  call.respond(rid ? nlohmann::json(*rid) : nlohmann::json(nullptr));
}

// Answers whether there was such an icon.
void remove_by_id(BuiltinCall call) {
  auto id = args::text(call, "id");
  if (!id) return call.respond(std::unexpected(id.error()));
  App::Impl& impl = impl_of(call);
  auto rid = find_tray(impl, *id);
  // Erasing drops the table's shared_ptr; with the last owner gone, the destructor deletes the
  // icon file too.
  if (rid) impl.resources.table.erase(*rid);
  call.respond(rid.has_value());
}

void set_tray_icon(BuiltinCall call) {
  auto tray = tray_arg(call);
  if (!tray) return call.respond(std::unexpected(tray.error()));
  if (auto ok = set_icon_arg(call, **tray); !ok) return call.respond(std::unexpected(ok.error()));
  call.respond(nullptr);
}

void set_menu(BuiltinCall call) {
  auto tray = tray_arg(call);
  if (!tray) return call.respond(std::unexpected(tray.error()));
  if (auto ok = set_menu_arg(call, **tray); !ok) return call.respond(std::unexpected(ok.error()));
  call.respond(nullptr);
}

void set_tooltip(BuiltinCall call) {
  auto tray = tray_arg(call);
  if (!tray) return call.respond(std::unexpected(tray.error()));
  // The handle is checked first, so a wrong rid is reported as such; after that the answer is the
  // refusal, even for a null tooltip.
  call.respond(std::unexpected(no_tooltip(call)));
}

// The title names the item and is shown beside its icon.
void set_tray_title(BuiltinCall call) {
  auto tray = tray_arg(call);
  if (!tray) return call.respond(std::unexpected(tray.error()));
  auto title = args::optional_text(call, "title");
  if (!title) return call.respond(std::unexpected(title.error()));
  Tray& t = **tray;
  t.title = title->value_or("");
  app_indicator_set_title(t.indicator,
                          t.title.empty() ? t.impl->context.product_name.c_str() : t.title.c_str());
  // Set even when empty, unlike in tray_new, so that a label from an earlier title goes away.
  app_indicator_set_label(t.indicator, t.title.c_str(), t.title.c_str());
  call.respond(nullptr);
}

void set_visible(BuiltinCall call) {
  auto tray = tray_arg(call);
  if (!tray) return call.respond(std::unexpected(tray.error()));
  auto visible = args::flag(call, "visible");
  if (!visible) return call.respond(std::unexpected(visible.error()));
  // Passive hides the item but keeps its icon, menu and table entry, so showing it again needs no
  // rebuild.
  app_indicator_set_status((*tray)->indicator,
                           *visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  call.respond(nullptr);
}

void set_temp_dir_path(BuiltinCall call) {
  auto tray = tray_arg(call);
  if (!tray) return call.respond(std::unexpected(tray.error()));
  auto path = args::optional_text(call, "path");
  if (!path) return call.respond(std::unexpected(path.error()));
  if (*path && !fs::path(**path).is_absolute())
    return call.respond(std::unexpected(args::invalid(call, "path", "expected an absolute path")));
  (*tray)->temp_dir = *path ? fs::path(**path) : default_temp_dir(*(*tray)->impl);
  // Writes the icon into the new directory, then deletes the file in the old one, which icon_file
  // still names.
  if (auto ok = show_icon(**tray); !ok) return call.respond(std::unexpected(ok.error()));
  call.respond(nullptr);
}

void set_icon_as_template(BuiltinCall call) {
  auto tray = tray_arg(call);
  if (!tray) return call.respond(std::unexpected(tray.error()));
  auto as_template = args::flag(call, "as_template");
  if (!as_template) return call.respond(std::unexpected(as_template.error()));
  // False is how the icon is drawn already, so it succeeds with nothing to do.
  if (!*as_template) return call.respond(nullptr);
  call.respond(std::unexpected(no_template(call)));
}

void set_show_menu_on_left_click(BuiltinCall call) {
  auto tray = tray_arg(call);
  if (!tray) return call.respond(std::unexpected(tray.error()));
  auto show = args::flag(call, "show");
  if (!show) return call.respond(std::unexpected(show.error()));
  if (*show) return call.respond(nullptr);
  call.respond(std::unexpected(left_click_menu(call)));
}

}  // namespace

// show_menu builds the GTK menu afresh from the nodes as they stand, so this has to run after
// menus change. Trays without a menu of the page's keep their empty one.
void trays_menus_changed(App::Impl& impl) {
  for (auto& [rid, resource] : impl.resources.table)
    if (auto* tray = std::get_if<TrayResource>(&resource); tray && tray->tray->menu) show_menu(*tray->tray);
}

// tray_new, get_by_id and remove_by_id go by the page's id; the other handlers take the rid that
// tray_new answers.
std::vector<Builtin> tray_builtins() {
  return {
      {"shell:tray_new", "tray:new", tray_new},
      {"shell:tray_get_by_id", "tray:get-by-id", get_by_id},
      {"shell:tray_remove_by_id", "tray:remove-by-id", remove_by_id},
      {"shell:tray_set_icon", "tray:set-icon", set_tray_icon},
      {"shell:tray_set_menu", "tray:set-menu", set_menu},
      {"shell:tray_set_tooltip", "tray:set-tooltip", set_tooltip},
      {"shell:tray_set_title", "tray:set-title", set_tray_title},
      {"shell:tray_set_visible", "tray:set-visible", set_visible},
      {"shell:tray_set_temp_dir_path", "tray:set-temp-dir-path", set_temp_dir_path},
      {"shell:tray_set_icon_as_template", "tray:set-icon-as-template", set_icon_as_template},
      {"shell:tray_set_show_menu_on_left_click", "tray:set-show-menu-on-left-click",
       set_show_menu_on_left_click},
  };
}

}  // namespace shell
