#include "logging.h"

#include <iostream>

namespace logging {

void init(const std::filesystem::path&) {}

void log(std::string_view message) { std::cerr << message << '\n'; }

std::optional<std::filesystem::path> log_path() { return std::nullopt; }

}  // namespace logging
