#pragma once
// The URL opener and the file manager: hand a URL to the user's browser, or show a file in the file
// manager. Neither waits for the program it starts.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Opens `url` as xdg-open does: the commands of $BROWSER (':'-separated; "%s" stands for the URL,
// else it is appended) when it is set, else the desktop's default handler for the URL's scheme.
// Safe from any thread.
std::expected<void, std::string> open_url(const std::string& url);

// The argument lists $BROWSER yields for `url`, one per command, in order.
std::vector<std::vector<std::string>> browser_commands(std::string_view browser, std::string_view url);

// The file URI list org.freedesktop.FileManager1.ShowItems is called with.
std::vector<std::string> show_items_uris(const std::filesystem::path& file);

// Selects `file` in the file manager (ShowItems over D-Bus); when that call fails, opens its folder.
// Returns at once; failures are ignored. Main thread.
void reveal_in_file_manager(const std::filesystem::path& file);

}  // namespace shell
