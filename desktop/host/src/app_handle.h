#pragma once
// What the host's modules need from the running application. main.cpp fills it from the shell;
// tests fill it themselves.
#include <support/ipc.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct AppHandle {
  std::function<std::expected<std::filesystem::path, std::string>()>
      config_dir;                                                 // per-user configuration directory
  std::function<std::optional<std::filesystem::path>()> log_dir;  // per-user log directory, if any
  std::function<std::expected<void, std::string>(const std::string& url)>
      open_url;         // the URL opener (system browser)
  ipc::EventSink emit;  // events to every web view
};
