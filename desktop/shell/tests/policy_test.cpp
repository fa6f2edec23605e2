// The shell's pure decisions: grants, link interception, accelerators, the browser command line, the
// file manager's argument and the XDG directories.
#include "build_settings.h"
#include "shell/context.h"
#include "shell/grants.h"
#include "shell/links.h"
#include "shell/menu.h"
#include "shell/opener.h"
#include "shell/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace {

using nlohmann::json;

// First the permissions that exist, then the named groups that stand for several of them. The
// window and opener permissions are in no group here, so a set has to grant them by name.
shell::PermissionCatalogue catalogue() {
  return {
      {"app:info", "event:listen", "window:set-theme", "window:set-size", "opener:open-url", "process:exit"},
      {{"core:default", {"app:info", "event:listen"}}, {"process:default", {"process:exit"}}}};
}

// Takes a set through both steps, reading and then resolving for one window. The checks are EXPECT
// because gtest's ASSERT macros need a function returning void. If resolving fails the caller gets
// empty permissions, which allow nothing.
shell::Permissions permissions_for(const json& set, std::string_view window = "main") {
  auto read = shell::read_grant_set(set);
  EXPECT_TRUE(read) << (read ? "" : read.error());
  shell::GrantSet sets[] = {*read};
  auto resolved = shell::resolve_permissions(sets, window, catalogue());
  EXPECT_TRUE(resolved) << (resolved ? "" : resolved.error());
  return resolved ? *resolved : shell::Permissions{};
}

// A grant is a group, a single permission, or an object that adds URL patterns to a permission.
// The group core:default stands for app:info and event:listen.
const json MAIN_SET = json::parse(R"({
  "identifier": "main", "windows": ["main"],
  "grants": ["core:default", "window:set-theme", {"grant": "opener:open-url", "urls": ["https://*", "http://*"]}]
})");

TEST(Grants, AllowOnlyWhatTheWindowsSetsGrant) {
  auto main = permissions_for(MAIN_SET);
  // The first two permissions come through core:default and the next two by name. The last two are
  // in the catalogue but not in the set, so being known is not enough.
  struct Case {
    std::string_view permission;
    bool allowed;
  } cases[] = {{"app:info", true},        {"event:listen", true},     {"window:set-theme", true},
               {"opener:open-url", true}, {"window:set-size", false}, {"process:exit", false}};
  for (const auto& c : cases)
    EXPECT_EQ(shell::check_permission(main, "shell:x", c.permission, "main").has_value(), c.allowed)
        << c.permission;

  auto refused = shell::check_permission(main, "shell:window_set_size", "window:set-size", "main");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "shell:window_set_size not allowed: window `main` holds no grant `window:set-size`");

  // The set lists only the window main. Another window is no error; it just ends up with no
  // permissions.
  auto other = permissions_for(MAIN_SET, "settings");
  EXPECT_TRUE(other.allowed.empty());
}

TEST(Grants, ScopeTheUrlOpenerToItsPatterns) {
  auto main = permissions_for(MAIN_SET);
  struct Case {
    std::string_view url;
    bool allowed;
  } cases[] = {
      {"https://example.com/a?b#c", true},   {"http://127.0.0.1:3800/", true},
      {"mailto:someone@example.com", false}, {"tel:+4912345", false},
      {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
      {"https:example.com", false},          {"trovena://localhost/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::check_url_scope(main, "opener:open-url", c.url).has_value(), c.allowed) << c.url;
  EXPECT_EQ(shell::check_url_scope(main, "opener:open-url", "mailto:x").error(),
            "not allowed to open url mailto:x");
  EXPECT_FALSE(
      shell::check_url_scope(main, "window:set-theme", "https://example.com"));  // no scope, nothing allowed
}

TEST(Grants, RefuseSetsThatNameUnknownGrantsOrAreMalformed) {
  auto unknown = shell::read_grant_set(
      json::parse(R"({"identifier": "main", "windows": ["main"], "grants": ["window:fly"]})"));
  // Reading checks the shape alone, and this set is well formed. The unknown name comes out when
  // the set is resolved against the catalogue.
  ASSERT_TRUE(unknown);
  shell::GrantSet sets[] = {*unknown};
  auto resolved = shell::resolve_permissions(sets, "main", catalogue());
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error(), "grant set `main`: unknown grant `window:fly`");

  // In order: not an object, no identifier, no windows, a grant that is a number, and urls given
  // as a string instead of an array.
  for (const char* bad :
       {R"([])", R"({"windows": ["main"], "grants": []})", R"({"identifier": "x", "grants": []})",
        R"({"identifier": "x", "windows": ["main"], "grants": [5]})",
        R"({"identifier": "x", "windows": ["main"], "grants": [{"grant": "a", "urls": "https://*"}]})"})
    EXPECT_FALSE(shell::read_grant_set(json::parse(bad))) << bad;
}

TEST(Grants, GlobMatchesAnyRunOfCharacters) {
  // A star may take no characters at all, so "a**b" fits "ab". The pattern must cover the whole
  // text: "main" does not fit "mainx", and "a*c" fits "abbbc" with the star taking "bbb".
  struct Case {
    std::string_view pattern, text;
    bool match;
  } cases[] = {{"https://*", "https://", true},  {"https://*", "https://a/b", true},
               {"https://*", "http://a", false}, {"*", "", true},
               {"a*c", "abbbc", true},           {"a*c", "abbb", false},
               {"*b*", "aaabaaa", true},         {"main", "main", true},
               {"main", "mainx", false},         {"a**b", "ab", true}};
  for (const auto& c : cases)
    EXPECT_EQ(shell::glob_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(LinkInterception, HandsOnlyQualifyingClicksToTheOpener) {
  // A plain click with the first button and no modifier keys, so that a case differs only in its
  // address and in whether a new window is asked for.
  auto click = [](std::string_view url, bool new_window) {
    return shell::LinkClick{.link_clicked = true, .new_window = new_window, .mouse_button = 1, .url = url};
  };
  // Asking for a new window hands over http, https, mailto and tel addresses, whatever the case of
  // the scheme. Other schemes stay with the shell, and so does an https link opened in the same
  // window.
  struct Case {
    const char* what;
    shell::LinkClick click;
    bool external;
  } cases[] = {
      {"target _blank https", click("https://example.com", true), true},
      {"target _blank http", click("http://example.com", true), true},
      {"target _blank mailto", click("mailto:a@b.c", true), true},
      {"target _blank tel", click("tel:+123", true), true},
      {"upper-case scheme", click("HTTPS://example.com", true), true},
      {"same-window link", click("https://example.com", false), false},
      {"app link in a new window", click("trovena://localhost/x", true), false},
      {"ftp", click("ftp://example.com", true), false},
      {"javascript", click("javascript:void(0)", true), false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::opens_externally(c.click), c.external) << c.what;

  auto base = click("https://example.com", false);
  // Changes a copy of the base click, so the checks do not add up. The base alone stays inside, as
  // the same-window case shows, which means a true answer comes from the change.
  auto with = [&](auto change) {
    auto c = base;
    change(c);
    return shell::opens_externally(c);
  };
  EXPECT_TRUE(with([](auto& c) { c.ctrl = true; }));
  EXPECT_TRUE(with([](auto& c) { c.shift = true; }));
  EXPECT_TRUE(with([](auto& c) {
    c.ctrl = true;
    c.mouse_button = 0;
  }));  // keyboard activation
  // Alt or Meta held together with Ctrl takes away what Ctrl alone would allow.
  EXPECT_FALSE(with([](auto& c) {
    c.ctrl = true;
    c.alt = true;
  }));
  EXPECT_FALSE(with([](auto& c) {
    c.ctrl = true;
    c.meta = true;
  }));
  EXPECT_FALSE(with([](auto& c) {
    c.ctrl = true;
    c.mouse_button = 2;
  }));  // middle click
  EXPECT_FALSE(with([](auto& c) {
    c.ctrl = true;
    c.link_clicked = false;
  }));  // script navigation
}

TEST(Accelerators, TranslateToGtkNotation) {
  // Letters become lower case, digits and F11 stay as they are, and named keys take GTK's names,
  // such as Return for Enter. In "CmdOrCtrl++" the last plus is the key itself, whereas
  // "CmdOrCtrl+" ends after the separator with no key and is refused.
  struct Case {
    std::string_view in, out;
  } cases[] = {{"CmdOrCtrl+R", "<Primary>r"},          {"CmdOrCtrl+1", "<Primary>1"},
               {"CmdOrCtrl+Alt+I", "<Primary><Alt>i"}, {"CmdOrCtrl+Shift+Z", "<Primary><Shift>z"},
               {"Ctrl+Plus", "<Control>plus"},         {"F11", "F11"},
               {"CmdOrCtrl++", "<Primary>plus"},       {"Alt+Enter", "<Alt>Return"}};
  for (const auto& c : cases) {
    auto gtk = shell::gtk_accelerator(c.in);
    ASSERT_TRUE(gtk) << c.in;
    EXPECT_EQ(*gtk, c.out) << c.in;
  }
  for (std::string_view bad : {"Hyper+R", "CmdOrCtrl+", "CmdOrCtrl+Banana", ""})
    EXPECT_FALSE(shell::gtk_accelerator(bad)) << bad;
}

TEST(Opener, ReadsBrowserAsXdgOpenDoes) {
  using Commands = std::vector<std::vector<std::string>>;
  // Without a %s the address is added as the last argument.
  EXPECT_EQ(shell::browser_commands("firefox", "https://a"), (Commands{{"firefox", "https://a"}}));
  EXPECT_EQ(shell::browser_commands("my-browser --new-tab %s", "https://a"),
            (Commands{{"my-browser", "--new-tab", "https://a"}}));
  // Colons separate commands to try in order, and the empty entry between two colons is skipped.
  // Only the second command has a %s; the others get the address at the end.
  EXPECT_EQ(shell::browser_commands("first:second %s::third", "https://a"),
            (Commands{{"first", "https://a"}, {"second", "https://a"}, {"third", "https://a"}}));
  // The command is split at spaces before the address goes in, so "x y" stays within one argument.
  // A doubled percent sign gives a single one.
  EXPECT_EQ(shell::browser_commands("b --url=%s --pct=%%", "x y"), (Commands{{"b", "--url=x y", "--pct=%"}}));
  // The URL is one argument, never split or read by a shell.
  EXPECT_EQ(shell::browser_commands("b", "https://a/;rm -rf ~"), (Commands{{"b", "https://a/;rm -rf ~"}}));
}

TEST(Opener, ShowsTheFileByItsUri) {
  // The space becomes %20 while the slashes stay, and one path gives a list of one URI.
  EXPECT_EQ(shell::show_items_uris("/tmp/my logs/desktop.log"),
            std::vector<std::string>{"file:///tmp/my%20logs/desktop.log"});
}

TEST(Paths, FollowTheXdgBaseDirectories) {
  // The returned function keeps its own copy of the map, so each lookup works on its own set of
  // variables.
  auto env_of = [](std::map<std::string, std::string> values) -> shell::EnvLookup {
    return [values](std::string_view name) -> std::optional<std::string> {
      auto it = values.find(std::string(name));
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  };
  auto set = env_of({{"HOME", "/home/u"},
                     {"XDG_CONFIG_HOME", "/cfg"},
                     {"XDG_DATA_HOME", "/data"},
                     {"XDG_STATE_HOME", "/state"}});
  EXPECT_EQ(*shell::config_dir("io.x", set), "/cfg/io.x");
  EXPECT_EQ(*shell::data_dir("io.x", set), "/data/io.x");
  // Logs are state, not data.
  EXPECT_EQ(*shell::log_dir("io.x", set), "/state/io.x/logs");
  // A relative value in an XDG variable is ignored as if it were unset, so "relative/dir" gives
  // way to the default under HOME. The cache folder has no variable set at all and takes the same
  // way.
  auto unset = env_of({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "relative/dir"}, {"XDG_STATE_HOME", "rel"}});
  EXPECT_EQ(*shell::config_dir("io.x", unset), "/home/u/.config/io.x");
  EXPECT_EQ(*shell::log_dir("io.x", unset), "/home/u/.local/state/io.x/logs");
  EXPECT_EQ(*shell::cache_dir("io.x", unset), "/home/u/.cache/io.x");
  // Without HOME there is nothing to build a default from, so the lookup fails instead of
  // returning a relative path.
  auto nothing = env_of({});
  EXPECT_FALSE(shell::config_dir("io.x", nothing));
  EXPECT_FALSE(shell::log_dir("io.x", nothing));
}

// A file that cannot be opened gives an empty text and no error of its own.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Context, TheHostsConfigurationReadsAndAgreesWithTheBuild) {
  // Paths start at the source folder, so the test does not depend on the folder it is run from.
  std::string app = read_file(std::string(TROVENA_SOURCE_DIR) + "/desktop/host/app.json");
  std::string grants = read_file(std::string(TROVENA_SOURCE_DIR) + "/desktop/host/capabilities/main.json");
  // These are views into the text of grants, which has to stay alive while the context is read.
  std::string_view sets[] = {grants};
  auto context = shell::read_context(app, sets);
  ASSERT_TRUE(context) << context.error();
  // The configuration and the build each state the version, so a release that changes one must
  // change the other.
  EXPECT_EQ(context->version, TROVENA_VERSION);
  EXPECT_EQ(context->package.version, TROVENA_VERSION);
  // The count is asserted first because the next line reads element 0, which an empty list would
  // not have.
  ASSERT_EQ(context->windows.size(), 1u);
  EXPECT_EQ(context->windows[0].label, "main");
  ASSERT_EQ(context->grants.size(), 1u);
  EXPECT_EQ(context->grants[0].windows, std::vector<std::string>{"main"});
}

TEST(Context, RejectsMistypedConfiguration) {
  // Messages are compared in full, including the index of the window at fault. The colour "#FBF6E"
  // has five digits, where only six or eight are accepted.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"version": "1", "identifier": "a.b"})",
       "application configuration: `product_name` must be a string"},
      {R"({"product_name": "X", "version": "1", "identifier": "a.b", "windows": [{"width": "wide"}]})",
       "windows[0]: `width` must be a number"},
      {R"({"product_name": "X", "version": "1", "identifier": "a.b", "windows": [{"background_color": "#FBF6E"}]})",
       "windows[0]: background_color: invalid colour `#FBF6E`: expected #rrggbb or #rrggbbaa"},
      {R"({"product_name": "X", "version": "1", "identifier": "a.b", "windows": [{"theme": "blue"}]})",
       "windows[0]: theme must be \"light\", \"dark\" or null"},
  };
  for (const auto& c : cases) {
    // No grant sets are passed, so the error can only come from the application configuration.
    auto context = shell::read_context(c.json, {});
    ASSERT_FALSE(context) << c.json;
    EXPECT_EQ(context.error(), c.message);
  }
  // Six digits leave the alpha at 255, fully opaque: FB is 251, F6 is 246 and E9 is 233. With
  // eight digits the last pair is the alpha, here 0x80, and lower-case digits are read too.
  EXPECT_EQ(*shell::parse_colour("#FBF6E9"), (shell::Rgba{251, 246, 233, 255}));
  EXPECT_EQ(*shell::parse_colour("#15171f80"), (shell::Rgba{0x15, 0x17, 0x1f, 0x80}));
}

}  // namespace
