#pragma once
// Generates the application context's source: the application configuration with the build settings
// filled in, the grant sets, the window icon's pixels and the asset table (its bodies in one blob).
#include "bundle.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bundle {

// "${NAME}" → the setting's value; an unknown name is an error. "$${" stands for a literal "${".
std::expected<std::string, std::string> substitute_settings(
    std::string_view text, const std::map<std::string, std::string>& settings);

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The PNG decoded to unpremultiplied RGBA; it must be `size` × `size`.
std::expected<Icon, std::string> read_icon(const std::filesystem::path& png, int size);

struct Inputs {
  std::string app_config;               // settings substituted
  std::vector<std::string> grant_sets;  // JSON texts
  Icon icon;
  Table table;
};

// A C++ string literal holding `bytes` exactly.
std::string cpp_literal(std::string_view bytes);

// The source of app_context::make(); the bodies are read from `blob_path` with .incbin.
std::string context_source(const Inputs& inputs, const std::filesystem::path& blob_path);
std::vector<std::uint8_t> blob(const Table& table);

}  // namespace bundle
