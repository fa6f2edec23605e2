#include "shell/opener.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include "text.h"

namespace shell {
namespace {

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Starts `argv` detached (GLib reaps it through an intermediate child); false when it cannot start.
std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv) {
  std::vector<char*> raw;
  for (const auto& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
  raw.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, raw.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
    ErrorPtr owned(error);
    return std::unexpected(text::format("failed to start {}: {}", argv.front(), error->message));
  }
  return {};
}

void open_folder_of(const std::filesystem::path& file) {
  g_autofree char* uri = g_filename_to_uri(file.parent_path().c_str(), nullptr, nullptr);
  if (uri) g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
}

struct RevealRequest {
  std::filesystem::path file;
};

void on_show_items_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  g_error_free(error);
  open_folder_of(request->file);
}

}  // namespace

std::vector<std::vector<std::string>> browser_commands(std::string_view browser, std::string_view url) {
  std::vector<std::vector<std::string>> commands;
  std::size_t start = 0;
  while (start <= browser.size()) {
    std::size_t end = browser.find(':', start);
    if (end == std::string_view::npos) end = browser.size();
    std::string_view entry = browser.substr(start, end - start);
    start = end + 1;
    auto words = split_words(entry);
    if (words.empty()) continue;
    bool placeholder = false;
    for (auto& word : words) {
      std::string out;
      for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == 's') {
          out += url;
          placeholder = true;
          ++i;
        } else if (word[i] == '%' && i + 1 < word.size() && word[i + 1] == '%') {
          out += '%';
          ++i;
        } else {
          out += word[i];
        }
      }
      word = std::move(out);
    }
    if (!placeholder) words.emplace_back(url);
    commands.push_back(std::move(words));
  }
  return commands;
}

std::vector<OpenAttempt> url_open_attempts(std::optional<std::string_view> browser, std::string_view url) {
  std::vector<OpenAttempt> attempts;
  if (browser) {
    for (auto& argv : browser_commands(*browser, url)) attempts.push_back({false, std::move(argv)});
  }
  attempts.push_back({true, {}});
  // Where no desktop default is set (a bare Debian session with a browser installed), these still
  // find one.
  attempts.push_back({false, {"xdg-open", std::string(url)}});
  attempts.push_back({false, {"x-www-browser", std::string(url)}});
  return attempts;
}

std::expected<void, std::string> open_url(const std::string& url) {
  if (url.starts_with('-')) return std::unexpected(text::format("failed to open {}: not a URL", url));
  std::optional<std::string_view> browser;
  if (const char* value = std::getenv("BROWSER"); value && *value) browser = value;
  std::string failures;
  for (const auto& attempt : url_open_attempts(browser, url)) {
    std::string failure;
    if (attempt.desktop_default) {
      GError* error = nullptr;
      if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
      ErrorPtr owned(error);
      failure = text::format("no default handler: {}", error->message);
    } else {
      auto started = spawn_detached(attempt.argv);
      if (started) return {};
      failure = started.error();
    }
    failures += failures.empty() ? failure : "; " + failure;
  }
  return std::unexpected(text::format("failed to open {}: {}", url, failures));
}

std::vector<std::string> show_items_uris(const std::filesystem::path& file) {
  g_autofree char* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, nullptr);
  if (!uri) return {};
  return {uri};
}

void reveal_in_file_manager(const std::filesystem::path& file) {
  auto uris = show_items_uris(file);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus || uris.empty()) {
    if (bus) g_object_unref(bus);
    open_folder_of(file);
    return;
  }
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& uri : uris) g_variant_builder_add(&list, "s", uri.c_str());
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &list, ""),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_show_items_done,
                         new RevealRequest{file});
  g_object_unref(bus);
}

}  // namespace shell
