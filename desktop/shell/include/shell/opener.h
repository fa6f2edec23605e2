#pragma once
// The URL opener and the file manager: hand a URL to the user's browser, or show a file in the file
// manager. Each way is judged by its program's exit status, waited for a few seconds at most: one that
// fails (xdg-open exits 3 when it finds no method) hands over to the next; one still running then
// counts as having opened the page.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Opens `url` with the first of url_open_attempts that works; fails only when none does (or when the
// URL would reach a program as an option), naming each way and why it failed but never the URL.
// Blocks for up to a few seconds per way: call it off the main thread. Safe from any thread.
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

// Tries `attempts` in order on `uri` until one works; else the reasons of each, joined by "; ", with
// the URI itself replaced by "the address". Blocking, like open_url.
std::expected<void, std::string> open_with(const std::string& uri, const std::vector<OpenAttempt>& attempts);

// Selects `file` in the file manager (ShowItems over D-Bus); when no file manager answers, opens its
// folder with the desktop's default handler, then xdg-open. When nothing shows it, `unshown` runs on
// the main thread with the reasons. Returns at once. Main thread.
void reveal_in_file_manager(const std::filesystem::path& file,
                            std::function<void(std::string why)> unshown = {});

}  // namespace shell
