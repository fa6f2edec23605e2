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

// Opens `url` with the first of url_open_attempts that starts; fails only when none does (or when
// the URL would reach a program as an option). Does not wait for the browser. Safe from any thread.
std::expected<void, std::string> open_url(const std::string& url);

// One way of opening a URL: a program with its arguments, or the desktop's default handler.
struct OpenAttempt {
  bool desktop_default = false;
  std::vector<std::string> argv;  // when not the desktop default

  bool operator==(const OpenAttempt&) const = default;
};

// The ways of opening `url`, in the order they are tried: the commands of $BROWSER (`browser`),
// the desktop's default handler for the URL's scheme, xdg-open, then Debian's x-www-browser.
std::vector<OpenAttempt> url_open_attempts(std::optional<std::string_view> browser, std::string_view url);

// The argument lists $BROWSER yields for `url`, one per command, in order.
std::vector<std::vector<std::string>> browser_commands(std::string_view browser, std::string_view url);

// The file URI list org.freedesktop.FileManager1.ShowItems is called with.
std::vector<std::string> show_items_uris(const std::filesystem::path& file);

// Selects `file` in the file manager (ShowItems over D-Bus); when that call fails, opens its folder.
// Returns at once; failures are ignored. Main thread.
void reveal_in_file_manager(const std::filesystem::path& file);

}  // namespace shell
