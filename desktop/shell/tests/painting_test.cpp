// When the web process is asked to paint on the CPU instead of through a software GL rasteriser.
#include "shell/painting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

namespace {

// The returned function owns the map, so it outlives the argument. A variable set to an empty text
// comes back as an empty string and a missing one as nullopt, a difference the cases depend on.
shell::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Painting, CpuPaintingOnlyWhereGlIsSoftwareAndTheEnvironmentLeavesItOpen) {
  // WEBKIT_SKIA_ENABLE_CPU_RENDERING decides first: once set, even to nothing, the answer is
  // false. Otherwise painting on the CPU is wanted without a render node, or when
  // LIBGL_ALWAYS_SOFTWARE is "1" or "true"; "0" and an empty value do not count.
  struct Case {
    bool render_node;
    std::map<std::string, std::string> env;
    bool wanted;
  } cases[] = {
      {false, {}, true},
      {true, {}, false},
      {true, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true},
      {true, {{"LIBGL_ALWAYS_SOFTWARE", "true"}}, true},
      {true, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, false},
      {true, {{"LIBGL_ALWAYS_SOFTWARE", ""}}, false},
      // The user's own choice stands, either way.
      {false, {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}}, false},
      {false, {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}}, false},
      {true, {{"LIBGL_ALWAYS_SOFTWARE", "1"}, {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", ""}}, false},
  };
  for (const auto& c : cases) {
    std::string what = std::string(c.render_node ? "render node" : "no render node");
    for (const auto& [name, value] : c.env) what += ", " + name + "=" + value;
    EXPECT_EQ(shell::cpu_painting_wanted(c.render_node, env_of(c.env)), c.wanted) << what;
  }
}

TEST(Painting, FindsARenderNodeAmongTheDrmDevices) {
  auto dri = std::filesystem::temp_directory_path() / ("painting-test-" + std::to_string(::getpid()));
  // The process id keeps parallel runs apart, but ids are reused, and a leftover folder would
  // spoil the missing-folder check.
  std::filesystem::remove_all(dri);
  EXPECT_FALSE(shell::has_render_node(dri)) << "a missing folder";
  std::filesystem::create_directories(dri);
  EXPECT_FALSE(shell::has_render_node(dri)) << "an empty folder";
  std::ofstream(dri / "card0").put('\n');
  EXPECT_FALSE(shell::has_render_node(dri)) << "a card without its render node";
  // An ordinary file with this name is enough, so the test needs no graphics device.
  std::ofstream(dri / "renderD128").put('\n');
  EXPECT_TRUE(shell::has_render_node(dri));
  std::filesystem::remove_all(dri);
}

}  // namespace
