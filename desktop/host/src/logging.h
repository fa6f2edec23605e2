#pragma once
// The host's log: every message goes to standard error and, once init has opened the file, is also
// appended to `desktop.log` as "{seconds}.{milliseconds, three digits} {message}".
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace logging {

inline constexpr std::string_view LOG_FILE_NAME = "desktop.log";

// Opens `log_dir`/desktop.log for appending (creating the folders and the file when missing) and logs
// "--- log opened at {path} ---". Failures are reported on standard error only, and the host then logs
// to standard error alone. The first file opened stays for the rest of the run.
void init(const std::filesystem::path& log_dir);

// Never fails; safe from any thread. The message is written as given: text from outside the host
// (paths, keys, system messages) goes through outside_text first.
void log(std::string_view message);

// Outside text made safe to put into a log line: control characters (C0, DEL, C1) and the line and
// paragraph separators U+2028 and U+2029 are written as escapes (\n, \r, \t, else \u{hex}), so no
// outside text can start a line of its own; everything else, a backslash included, stays as it is.
std::string outside_text(std::string_view text);

// A message and the time it was logged at, kept to be written later together with others.
struct Entry {
  std::chrono::system_clock::time_point at;
  std::string message;
};

// Writes the entries in order, each as `log` would have written it at its time, with one write to
// standard error and one to the file for all of them. Never fails; safe from any thread.
void log_entries(std::span<const Entry> entries);

// One line of the file: whole seconds since the epoch, ".", the milliseconds within the second as three
// digits (truncated; 0.000 before the epoch), a blank, the message and a line feed.
std::string format_line(std::chrono::system_clock::time_point now, std::string_view message);

// The path of the open log file, once init has opened one (the menu's "reveal log" action).
std::optional<std::filesystem::path> log_path();

}  // namespace logging
