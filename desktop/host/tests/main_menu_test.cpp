// The menu bar's table and what its own items do.
#include "main_menu.h"
#include "main_setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <set>

namespace {

using shell::MenuItem;

// The pointers lead into `bar`, so the caller must keep the bar alive and its menus unchanged
// while it uses them.
std::vector<const MenuItem*> own_items(const shell::MenuBar& bar) {
  std::vector<const MenuItem*> items;
  for (const auto& menu : bar.menus)
    for (const auto& item : menu.items)
      if (item.kind == MenuItem::Kind::Own) items.push_back(&item);
  return items;
}

TEST(AppMenu, HasFiveMenusWithTheOwnItemsWhereTheyBelong) {
  auto bar = app_menu::menu_bar();
  std::vector<std::string> titles;
  for (const auto& menu : bar.menus) titles.push_back(menu.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Trovena", "File", "Edit", "View", "Window"}));

  // Separators are written as "-", so one comparison covers the order of the items and the
  // grouping between them.
  std::vector<std::string> view;
  for (const auto& item : bar.menus[3].items)
    view.push_back(item.kind == MenuItem::Kind::Separator ? "-" : item.id);
  EXPECT_EQ(view, (std::vector<std::string>{"nav_dashboard", "nav_items", "nav_settings", "-", "nav_printers",
                                            "-", "reload", "toggle_devtools", "-", "reveal_log"}));
  // Close Window in File and in Window.
  auto closes = [](const shell::Menu& menu) {
    // The kind is tested along with the predefined value, so an item of another kind is not
    // counted whatever its predefined field holds.
    return std::count_if(menu.items.begin(), menu.items.end(), [](const MenuItem& item) {
      return item.kind == MenuItem::Kind::Predefined && item.predefined == shell::Predefined::CloseWindow;
    });
  };
  // Positions 1 and 4 are File and Window, as the comparison of the titles has established.
  EXPECT_EQ(closes(bar.menus[1]), 1);
  EXPECT_EQ(closes(bar.menus[4]), 1);
}

TEST(AppMenu, OwnItemsHaveTheirTitlesAndAcceleratorsThatGtkTakes) {
  struct Expected {
    std::string_view title;
    std::optional<std::string_view> accelerator;
  };
  std::map<std::string, Expected> expected{
      {"reload", {"Reload", "CmdOrCtrl+R"}},
      {"nav_dashboard", {"Dashboard", "CmdOrCtrl+1"}},
      {"nav_items", {"Item List", "CmdOrCtrl+2"}},
      {"nav_settings", {"Settings", "CmdOrCtrl+3"}},
      {"nav_printers", {"Local Printers\u2026", std::nullopt}},
      {"toggle_devtools", {"Toggle Developer Tools", "CmdOrCtrl+Alt+I"}},
      {"reveal_log", {"Reveal Log File in Finder", std::nullopt}},
      {"check_for_updates", {"Check for Updates\u2026", std::nullopt}},
  };
  auto bar = app_menu::menu_bar();
  auto items = own_items(bar);
  // Equal sizes show up an item missing from the bar, which the loop over the bar's own items
  // would not notice.
  ASSERT_EQ(items.size(), expected.size());
  std::set<std::string> accelerators;
  for (const MenuItem* item : items) {
    // This has to stop the test, because operator[] below would add an empty entry for an unknown
    // id.
    ASSERT_TRUE(expected.contains(item->id)) << item->id;
    EXPECT_EQ(item->title, expected[item->id].title);
    EXPECT_EQ(item->accelerator, expected[item->id].accelerator);
    if (item->accelerator) {
      auto gtk = shell::gtk_accelerator(*item->accelerator);
      ASSERT_TRUE(gtk) << *item->accelerator;
      // The set holds the GTK form, so two different spellings of one shortcut collide here too.
      EXPECT_TRUE(accelerators.insert(*gtk).second) << "two items share " << *gtk;
    }
  }
}

TEST(AppMenu, ItemsSendTheirEventsOrActInTheHost) {
  using Kind = app_menu::MenuAction::Kind;
  // A payload of nullptr stands for JSON null. "quit" and the empty id give None like an id
  // without an action of its own, so the host does nothing for them here.
  struct Case {
    std::string_view id;
    Kind kind;
    std::string_view event;
    nlohmann::json payload;
  } cases[] = {
      {"nav_dashboard", Kind::Emit, "menu:navigate", "dashboard"},
      {"nav_items", Kind::Emit, "menu:navigate", "items"},
      {"nav_settings", Kind::Emit, "menu:navigate", "settings"},
      {"nav_printers", Kind::Emit, "menu:navigate", "printers"},
      {"check_for_updates", Kind::Emit, "menu:check-for-updates", nullptr},
      {"reload", Kind::Reload, "", nullptr},
      {"toggle_devtools", Kind::ToggleDevtools, "", nullptr},
      {"reveal_log", Kind::RevealLog, "", nullptr},
      {"quit", Kind::None, "", nullptr},
      {"", Kind::None, "", nullptr},
  };
  for (const auto& c : cases) {
    auto action = app_menu::menu_action(c.id);
    EXPECT_EQ(action.kind, c.kind) << c.id;
    EXPECT_EQ(action.event, c.event) << c.id;
    EXPECT_EQ(action.payload, c.payload) << c.id;
  }
}

TEST(ContextThread, RunsWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  // The job writes to a local of this test that is read right after the call, so the test depends
  // on the call returning only once the job has ended.
  auto ran = app_setup::run_on_thread_with_stack(app_setup::CONTEXT_STACK_SIZE, [&] {
    pthread_attr_t attributes;
    // The attributes are read from the running thread, which gives the stack it really has and not
    // just the size asked for. The call allocates inside `attributes`, hence the destroy at the
    // end.
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(ran);
  // At least the size, not exactly, since the system may give a thread more than was asked.
  EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(ContextThread, AFailureNamesTheStackSizeAsked) {
  // Both sizes are below the smallest stack a thread may have.
  const struct {
    // A whole number of KiB is named in that unit, so 4096 reads as 4KiB; 100 is not one and is
    // named in bytes.
    std::size_t size;
    std::string_view text;
  } cases[] = {{4096, "with 4KiB stack: "}, {100, "with 100B stack: "}};
  for (const auto& c : cases) {
    bool ran_job = false;
    auto ran = app_setup::run_on_thread_with_stack(c.size, [&] { ran_job = true; });
    ASSERT_FALSE(ran) << c.size;
    // Only the part up to the colon is compared, because the reason that follows is not fixed by
    // this test.
    EXPECT_THAT(ran.error(), testing::HasSubstr(c.text));
    // A failure must mean that the job did not start, so that a caller can treat it as work not
    // done.
    EXPECT_FALSE(ran_job);
  }
}

}  // namespace
