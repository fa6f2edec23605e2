#pragma once
// What the printing tests share: a temporary folder per test with the configuration directory and
// the system's temporary directory (TMPDIR) inside it, the dispatcher of the desktop commands, and
// the label PDF fixture.
#include "app_handle.h"
#include "app_state.h"
#include "commands.h"

#include <support/base64.h>
#include <support/runtime.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace printer_test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string label_pdf() {
  return read_file(std::filesystem::path(TROVENA_SOURCE_DIR) / "desktop/host/tests/fixtures/label.pdf");
}

inline std::filesystem::path make_temp_folder() {
  std::string name = (std::filesystem::temp_directory_path() / "trovena-printer-test-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return name;
}

// One test's world: config.json in `config_dir`, the system temporary directory in `tmp`.
class PrintingTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder itself is made before TMPDIR moves into it.
    unsetenv("TMPDIR");
    root = make_temp_folder();
    config_dir = root / "config";
    tmp = root / "tmp";
    std::filesystem::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    app.config_dir = [dir = config_dir]() -> std::expected<std::filesystem::path, std::string> {
      return dir;
    };
    app.log_dir = [] { return std::optional<std::filesystem::path>(); };
    app.open_url = [](const std::string&) -> std::expected<void, std::string> { return {}; };
    app.emit = [](const std::string&, const nlohmann::json&) {};
    state.auth_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    dispatcher = commands::make_dispatcher(app, state);
  }

  void TearDown() override {
    unsetenv("TMPDIR");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  void write_config(const nlohmann::json& config) {
    std::filesystem::create_directories(config_dir);
    write_file(config_dir / "config.json", config.dump(2));
  }

  // Starts a command; the future holds its answer.
  std::future<ipc::Result> start(std::string name, nlohmann::json args = nlohmann::json::object()) {
    auto promise = std::make_shared<std::promise<ipc::Result>>();
    auto answer = promise->get_future();
    ipc::Call call{std::move(name), ipc::Payload{.json = std::move(args), .is_bytes = false, .bytes = {}}};
    const bool known =
        dispatcher(std::move(call), [promise](ipc::Result result) { promise->set_value(std::move(result)); });
    EXPECT_TRUE(known);
    return answer;
  }

  // Runs a command to its answer, waiting at most a minute.
  ipc::Result call(std::string name, nlohmann::json args = nlohmann::json::object()) {
    auto answer = start(std::move(name), std::move(args));
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer within a minute";
      return std::unexpected(std::string("no answer"));
    }
    return answer.get();
  }

  // The entries left in the temporary directory; a print leaves none.
  std::vector<std::string> temp_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp))
      names.push_back(entry.path().filename());
    return names;
  }

  std::filesystem::path root;
  std::filesystem::path config_dir;
  std::filesystem::path tmp;
  AppHandle app;
  AppState state;
  ipc::Dispatcher dispatcher;
};

inline nlohmann::json print_request(std::string printer, std::string profile, std::string payload_base64) {
  return {{"request",
           {{"printer_external_id", std::move(printer)},
            {"label_profile_id", std::move(profile)},
            {"payload_base64", std::move(payload_base64)}}}};
}

}  // namespace printer_test
