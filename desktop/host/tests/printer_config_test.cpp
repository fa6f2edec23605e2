// The printing-configuration commands through the dispatcher, on a real config.json.
#include "printer_fixture.h"

#include "config.h"

#include <gmock/gmock.h>

namespace {

using PrintingConfig = printer_test::PrintingTest;

// The data is deliberately untidy where saving must act: the profile ids are unsorted, one is
// repeated, one is a lone space, and profile `x` has an empty option list.
const nlohmann::json a_printer = {
    {"external_id", "ql-1"},
    {"name", "Front desk"},
    {"system_name", "Brother_QL"},
    {"supported_label_profile_ids", {"b", " ", "a", "b", " a"}},
    {"print_options", {"sides=one-sided"}},
    {"print_options_by_label_profile", {{"y", {"o=1"}}, {"x", nlohmann::json::array()}}},
    {"capabilities", {{"z", {{"b", 1}, {"a", nullptr}}}}},
};

// Saving turns the ids b, " ", a, b, " a" into " a", a, b: the blank entry and the repeat go and
// the rest is sorted, but " a" is not trimmed, so it stays distinct from "a". Profile `x` with no
// options is dropped, while the null capability stays.
TEST_F(PrintingConfig, SaveNormalisesAndKeepsTheBackendOrigin) {
  write_config({{"backend_origin", "https://catalogue.example"},
                {"printing", {{"printers", nlohmann::json::array()}}}});

  // The argument carries only `printing`, so the origin in the answer can only come from the file
  // written above.
  auto saved = call("save_desktop_printing_config", {{"printing", {{"printers", {a_printer}}}}});
  ASSERT_TRUE(saved.has_value()) << saved.error();
  // The records' own key order, as in the file (an ordered value compares its order too).
  const auto expected = nlohmann::ordered_json::parse(R"({
    "backend_origin": "https://catalogue.example",
    "printing": {"printers": [{
      "external_id": "ql-1", "name": "Front desk", "system_name": "Brother_QL",
      "supported_label_profile_ids": [" a", "a", "b"],
      "print_options": ["sides=one-sided"],
      "print_options_by_label_profile": {"y": ["o=1"]},
      "capabilities": {"z": {"a": null, "b": 1}}}]}})");
  EXPECT_EQ(saved->dump(), expected.dump());

  // The save's answer alone would not show that anything reached the disk, so the same text must
  // also come back through the reading command.
  auto read_back = call("get_desktop_printing_config");
  ASSERT_TRUE(read_back.has_value()) << read_back.error();
  EXPECT_EQ(read_back->dump(), expected.dump());
  EXPECT_EQ(config::read_config(config_dir / "config.json")->backend_origin, "https://catalogue.example");

  // An empty `printing` object is valid and means no printers. It replaces the stored list instead
  // of being merged with it, so the printer saved above disappears.
  auto emptied = call("save_desktop_printing_config", {{"printing", nlohmann::json::object()}});
  ASSERT_TRUE(emptied.has_value()) << emptied.error();
  EXPECT_EQ((*emptied)["printing"], nlohmann::json::parse(R"({"printers": []})"));
  EXPECT_EQ(config::read_config(config_dir / "config.json")->printing.printers.size(), 0u);
}

TEST_F(PrintingConfig, GetReturnsWhatIsStoredWithoutNormalising) {
  // SetUp only names the configuration folder, so neither it nor config.json exists yet and the
  // answer is made of defaults.
  auto defaults = call("get_desktop_printing_config");
  ASSERT_TRUE(defaults.has_value()) << defaults.error();
  EXPECT_EQ(*defaults, (nlohmann::json{{"backend_origin", config::DEFAULT_BACKEND_ORIGIN},
                                       {"printing", {{"printers", nlohmann::json::array()}}}}));
  EXPECT_FALSE(std::filesystem::exists(config_dir / "config.json"));

  // The file is written directly, past the save command, so the untidy ids reach the disk. A null
  // origin does not stop the file from being read.
  write_config({{"backend_origin", nullptr}, {"printing", {{"printers", {a_printer}}}}});
  auto stored = call("get_desktop_printing_config");
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_EQ((*stored)["printing"]["printers"][0]["supported_label_profile_ids"],
            nlohmann::json({"b", " ", "a", "b", " a"}));
}

TEST_F(PrintingConfig, BadArgumentsAndFilesChangeNothing) {
  write_config({{"backend_origin", "https://catalogue.example"}, {"printing", {{"printers", {a_printer}}}}});
  // The stored printer is not normalised, so even a save that merely tidied the file would change
  // these bytes.
  const auto before = printer_test::read_file(config_dir / "config.json");

  auto no_id = a_printer;
  no_id.erase("external_id");
  auto rejected = call("save_desktop_printing_config", {{"printing", {{"printers", {no_id}}}}});
  ASSERT_FALSE(rejected.has_value());
  EXPECT_EQ(
      rejected.error(),
      "invalid args `printing` for command `save_desktop_printing_config`: missing field `external_id`");
  // With no arguments given, `call` sends an empty object, so the key itself is absent. That gives
  // a different message from a record that lacks a field.
  auto missing = call("save_desktop_printing_config");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            "invalid args `printing` for command `save_desktop_printing_config`: command "
            "save_desktop_printing_config missing required key printing");
  EXPECT_EQ(printer_test::read_file(config_dir / "config.json"), before);

  // This is well-formed JSON, but the reader refuses null for `printing`, though it accepts null
  // for the origin.
  printer_test::write_file(config_dir / "config.json", "{\"printing\": null}");
  const auto parse_error = config::read_config(config_dir / "config.json");
  ASSERT_FALSE(parse_error.has_value());
  // The argument is valid here, so the refusal comes from the file already on disk. Saving stops
  // with the reader's error instead of replacing a file it could not read.
  auto unreadable = call("save_desktop_printing_config", {{"printing", {{"printers", {a_printer}}}}});
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error(), parse_error.error());
  auto not_got = call("get_desktop_printing_config");
  ASSERT_FALSE(not_got.has_value());
  EXPECT_EQ(not_got.error(), parse_error.error());
  EXPECT_EQ(printer_test::read_file(config_dir / "config.json"), "{\"printing\": null}");
}

// What is saved must be readable: a printer's capabilities nested deeper than the reader reads are
// refused, whether the argument itself is too deep or only the file it would make.
TEST_F(PrintingConfig, NothingIsSavedThatCannotBeReadBack) {
  write_config({{"backend_origin", "https://catalogue.example"}, {"printing", {{"printers", {a_printer}}}}});
  const auto before = printer_test::read_file(config_dir / "config.json");
  // The argument `printing` holds the printer list, the printer and its capabilities: three levels
  // above the value; the file adds one more.
  const auto with_capabilities_nested = [](std::size_t depth) {
    // Each pass wraps the value in one more array, so depth 2 gives [[1]].
    nlohmann::json value = 1;
    for (std::size_t i = 0; i < depth; ++i) value = nlohmann::json::array({value});
    auto printer = a_printer;
    printer["capabilities"] = {{"deep", value}};
    return nlohmann::json{{"printing", {{"printers", {printer}}}}};
  };
  // The error text tells the two refusals apart: with the "invalid args" prefix the argument was
  // refused, without it the file that would result.
  struct Case {
    std::size_t depth;
    std::string error;
  };
  // 125 is the smallest depth at which the argument is refused. At 124 only the file's extra level
  // is too much, and 123, saved at the end, fits both.
  const Case cases[] = {
      {200, "invalid args `printing` for command `save_desktop_printing_config`: recursion limit exceeded"},
      {125, "invalid args `printing` for command `save_desktop_printing_config`: recursion limit exceeded"},
      {124, "recursion limit exceeded"},  // the argument reads, the file would not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    auto saved = call("save_desktop_printing_config", with_capabilities_nested(c.depth));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), c.error);
    EXPECT_EQ(printer_test::read_file(config_dir / "config.json"), before);
  }
  // A file larger than the reader reads: refused with the reader's message for that file.
  auto named = a_printer;
  // The name alone is twice the limit, so the result is too large whatever the other fields add.
  named["name"] = std::string(2 * config::CONFIG_FILE_SIZE_LIMIT, 'n');
  auto oversized = call("save_desktop_printing_config", {{"printing", {{"printers", {named}}}}});
  ASSERT_FALSE(oversized.has_value());
  // The message names config.json although the file there is still the small old one, as the
  // comparison below confirms.
  EXPECT_EQ(oversized.error(), (config_dir / "config.json").string() +
                                   " is larger than 1 MiB, more than a configuration file holds");
  EXPECT_EQ(printer_test::read_file(config_dir / "config.json"), before);
  EXPECT_TRUE(call("get_desktop_printing_config").has_value());

  // This case must come last, because it succeeds and replaces the file that the refusals above
  // compare with `before`.
  auto deepest = call("save_desktop_printing_config", with_capabilities_nested(123));
  ASSERT_TRUE(deepest.has_value()) << deepest.error();
  auto read_back = call("get_desktop_printing_config");
  ASSERT_TRUE(read_back.has_value()) << read_back.error();
  EXPECT_EQ(read_back->dump(), deepest->dump());
}

}  // namespace
