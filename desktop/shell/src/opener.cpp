/*
 * Opens URLs outside the app and shows files in the file manager, trying one way after another
 * until one works. open_url has url_open_attempts list the ways and open_with run them in order;
 * each way that yields a child process ends in verdict, which blocks the calling thread until the
 * child exits or outlasts the limit. reveal_in_file_manager starts with an asynchronous D-Bus
 * call, and only when that fails does open_folder_of run open_with on the folder, on a separate
 * thread. Failures travel as text, so the final error names every way that was tried.
 */
#include "shell/opener.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>
#include "text.h"

namespace shell {
namespace {

// unique_ptr skips its deleter for a null pointer, so an ErrorPtr may be built from a GError that
// was never set.
struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Splits on runs of space, tab and newline, so no word is empty. Quotes and backslashes have no
// special meaning and stay in the words.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value; clearing it makes the next word start empty.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// How long an opener may take to report failure; one still running then has shown the page (a
// browser that stays open).
constexpr int OPENER_VERDICT_MS = 5000;

// Reaps a child that outlived the verdict, whenever it ends.
void reap_later(pid_t pid) {
  // The thread blocks in waitpid so that the child does not stay a zombie, and the caller need not
  // wait for it.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// The verdict on a started opener: it exited with status 0, or it is still running after
// OPENER_VERDICT_MS; otherwise why it failed.
std::expected<void, std::string> verdict(pid_t pid, const std::string& name) {
  // A pidfd becomes readable when its process ends, which gives the wait a time limit that waitpid
  // lacks. Where none can be had, the poll is skipped and waitpid below blocks until the child
  // ends.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd waiting{pidfd, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&waiting, 1, OPENER_VERDICT_MS)) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
    // Zero means the limit passed with the child still running. It is not reaped yet, so that duty
    // passes to reap_later.
    if (ready == 0) {
      reap_later(pid);
      return {};
    }
  }
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (ended < 0) return {};  // reaped elsewhere: nothing says it failed
  // Status 0 is the only exit that counts as success: an xdg-open that exits with 3 gives
  // "xdg-open exited with status 3", and the next way is tried.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status))
    return std::unexpected(text::format("{} exited with status {}", name, WEXITSTATUS(status)));
  return std::unexpected(text::format("{} was ended by signal {}", name, WTERMSIG(status)));
}

// Starts `argv` and judges it by its exit status.
std::expected<void, std::string> run_opener(const std::vector<std::string>& argv) {
  // These pointers borrow the strings of `argv`, which must stay unchanged until the spawn
  // returns; the closing null marks the end of the list.
  std::vector<char*> raw;
  for (const auto& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
  raw.push_back(nullptr);
  GError* error = nullptr;
  GPid pid = 0;
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the exit status for verdict to collect. Without it GLib would
  // detach the process from this one, and waitpid would find no such child.
  if (!g_spawn_async(nullptr, raw.data(), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                     nullptr, &pid, &error)) {
    ErrorPtr owned(error);
    return std::unexpected(text::format("{} could not be started: {}", argv.front(), error->message));
  }
  return verdict(pid, argv.front());
}

// GIO calls this with the pid of a process it has launched; `data` is the caller's GPid, which
// stays 0 when no process was spawned here.
void keep_pid(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<GPid*>(data) = pid; }

// The desktop's default handler for `uri` (its scheme's, or for a file its type's), judged by its
// exit status like the other ways.
std::expected<void, std::string> run_desktop_default(const std::string& uri) {
  g_autoptr(GFile) file = g_file_new_for_uri(uri.c_str());
  GError* error = nullptr;
  g_autoptr(GAppInfo) info = g_file_query_default_handler(file, nullptr, &error);
  if (!info) {
    ErrorPtr owned(error);
    return std::unexpected(
        text::format("the desktop's default handler: {}", error ? error->message : "none is set"));
  }
  std::string name =
      text::format("the desktop's default handler ({})",
                   g_app_info_get_id(info) ? g_app_info_get_id(info) : g_app_info_get_name(info));
  // A one-element list on the stack that borrows the text of `uri`, so nothing of it is to be
  // freed.
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  // Only a GDesktopAppInfo can report the pid of what it starts. For another kind of handler, a
  // launch without error already counts as opened.
  if (!G_IS_DESKTOP_APP_INFO(info)) {
    if (g_app_info_launch_uris(info, &uris, nullptr, &error)) return {};
    ErrorPtr owned(error);
    return std::unexpected(text::format("{} could not be started: {}", name, error->message));
  }
  GPid pid = 0;
  if (!g_desktop_app_info_launch_uris_as_manager(
          G_DESKTOP_APP_INFO(info), &uris, nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
          keep_pid, &pid, &error)) {
    ErrorPtr owned(error);
    return std::unexpected(text::format("{} could not be started: {}", name, error->message));
  }
  if (pid == 0) return {};  // started over D-Bus: nothing to wait for
  return verdict(pid, name);
}

}  // namespace

// Turns a colon-separated list into one argument vector per entry. For a URL U, "firefox:lynx %s"
// gives {firefox, U} and {lynx, U}: an entry without %s gets the URL as its last argument.
std::vector<std::vector<std::string>> browser_commands(std::string_view browser, std::string_view url) {
  std::vector<std::vector<std::string>> commands;
  std::size_t start = 0;
  // `start` may equal the size, for an empty list or after a trailing colon; that last entry has
  // no words and is skipped.
  while (start <= browser.size()) {
    std::size_t end = browser.find(':', start);
    if (end == std::string_view::npos) end = browser.size();
    std::string_view entry = browser.substr(start, end - start);
    start = end + 1;
    // Splitting comes before the URL is put in, so a URL with a space in it still ends up within a
    // single argument.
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
          // "%%s" comes out as the literal "%s" and does not count as a placeholder, so the URL is
          // still appended.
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

// The order is the order of preference: the entries of `browser`, the desktop default, xdg-open,
// x-www-browser. With one entry in `browser` that makes four attempts, without it three.
std::vector<OpenAttempt> url_open_attempts(std::optional<std::string_view> browser, std::string_view url) {
  std::vector<OpenAttempt> attempts;
  if (browser) {
    for (auto& argv : browser_commands(*browser, url)) attempts.push_back({false, std::move(argv)});
  }
  // This attempt needs no argument vector: open_with hands its own `uri` to run_desktop_default.
  attempts.push_back({true, {}});
  // Where no desktop default is set (a bare Debian session with a browser installed), these still
  // find one.
  attempts.push_back({false, {"xdg-open", std::string(url)}});
  attempts.push_back({false, {"x-www-browser", std::string(url)}});
  return attempts;
}

// Stops at the first way that succeeds, and otherwise joins the reasons with "; " in the order
// tried. An empty list of attempts is a failure with an empty reason.
std::expected<void, std::string> open_with(const std::string& uri, const std::vector<OpenAttempt>& attempts) {
  std::string failures;
  for (const auto& attempt : attempts) {
    auto opened = attempt.desktop_default ? run_desktop_default(uri) : run_opener(attempt.argv);
    if (opened) return {};
    failures += failures.empty() ? opened.error() : "; " + opened.error();
  }
  // The address can carry what must not be shown (a sign-in's state and challenge).
  return std::unexpected(text::replace_all(std::move(failures), uri, "the address"));
}

std::expected<void, std::string> open_url(const std::string& url) {
  // The URL becomes an argument of other programs, which would take a leading '-' as the start of
  // an option.
  if (url.starts_with('-')) return std::unexpected(text::format("failed to open {}: not a URL", url));
  std::optional<std::string_view> browser;
  if (const char* value = std::getenv("BROWSER"); value && *value) browser = value;
  auto opened = open_with(url, url_open_attempts(browser, url));
  if (!opened) return std::unexpected("no way of opening it worked: " + opened.error());
  return {};
}

// g_filename_to_uri accepts absolute paths only, hence the conversion first. An empty result means
// that no URI could be made, which sends the caller to the folder instead.
std::vector<std::string> show_items_uris(const std::filesystem::path& file) {
  g_autofree char* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, nullptr);
  if (!uri) return {};
  return {uri};
}

namespace {

// Has one owner at a time: reveal_in_file_manager, then the pending D-Bus call as a raw pointer,
// then on_show_items_done, then the thread of open_folder_of.
struct RevealRequest {
  std::filesystem::path file;
  std::function<void(std::string)> unshown;
};

struct Unshown {
  std::function<void(std::string)> unshown;
  std::string why;
};

// Opens the file's folder with the desktop's default handler, then xdg-open, on a thread of its own
// (each is waited for); when neither shows it, `unshown` runs on the main thread.
void open_folder_of(std::unique_ptr<RevealRequest> request, std::string file_manager_failure) {
  std::thread([request = std::move(request), first = std::move(file_manager_failure)]() mutable {
    g_autofree char* uri =
        g_filename_to_uri(std::filesystem::absolute(request->file.parent_path()).c_str(), nullptr, nullptr);
    // Starts as a failure, so that a folder without a URI takes the same path as one that nothing
    // could open.
    std::expected<void, std::string> opened = std::unexpected(std::string("the folder has no file URI"));
    if (uri) opened = open_with(uri, {{true, {}}, {false, {"xdg-open", uri}}});
    if (opened) return;
    std::string why = first + "; " + opened.error();
    g_printerr("%s could not be shown: %s\n", request->file.c_str(), why.c_str());
    if (!request->unshown) return;
    // The job lives on the heap because this thread ends before the main loop runs it; the destroy
    // function given to g_idle_add_full frees it after the call.
    auto* job = new Unshown{std::move(request->unshown), std::move(why)};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* job = static_cast<Unshown*>(data);
          job->unshown(job->why);
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<Unshown*>(data); });
  }).detach();
}

// Takes back the request released to the D-Bus call, so it is freed on each path. A reply means
// success; an error, a timeout included, leads to the folder.
void on_show_items_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  ErrorPtr owned(error);
  open_folder_of(std::move(request), text::format("the file manager: {}", error->message));
}

}  // namespace

void reveal_in_file_manager(const std::filesystem::path& file, std::function<void(std::string why)> unshown) {
  auto request = std::make_unique<RevealRequest>(RevealRequest{file, std::move(unshown)});
  auto uris = show_items_uris(file);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  // With a bus but no URI, `error` is still null, so the message falls back to its fixed text.
  if (!bus || uris.empty()) {
    ErrorPtr owned(error);
    if (bus) g_object_unref(bus);
    open_folder_of(std::move(request),
                   text::format("the file manager: {}", error ? error->message : "the file has no file URI"));
    return;
  }
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& uri : uris) g_variant_builder_add(&list, "s", uri.c_str());
  // GIO runs the callback once whether the call succeeds or fails, which is what makes releasing
  // the request to it sound. The pending call holds its own reference to the bus, so ours can go
  // right after.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &list, ""),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_show_items_done,
                         request.release());
  g_object_unref(bus);
}

}  // namespace shell
