/*
 * Formats messages as stamped lines and appends them to one file, echoing each message without its
 * stamp to standard error. A single message goes through the same batch path as many, so both
 * outputs are produced in one place. The descriptor and the path are published through atomics by
 * init; until then messages reach standard error alone. Escaping outside text is a separate step
 * that callers take before logging, since the writing path changes nothing in a message.
 */
#include "logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>

namespace logging {

namespace {

// Set at most once and never cleared, so they are read without the lock.
std::atomic<int> log_file{-1};
// The path it points to is never changed or freed once published, so log_path can copy it without
// a lock.
std::atomic<const std::filesystem::path*> log_file_path{nullptr};

// Guards the appends to the file. A write that threw while holding it leaves the file unused for the
// rest of the run: its last line may be half written.
std::mutex log_lock;
// Read and set only with `log_lock` held.
bool log_poisoned = false;

// Carries on after short writes and interrupted calls. On another error the rest of the text is
// dropped silently, as a failed log write has nowhere to be reported.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string outside_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto escape = [&out](unsigned code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%x}", code);
    out += buffer;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Past the end these read as 0, which matches no sequence below, so a sequence cut off at the
    // end is copied unchanged.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    const auto after = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0u;
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      escape(byte);
    } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {  // C1: U+0080 to U+009F
      escape(next);
      ++i;
    } else if (byte == 0xe2 && next == 0x80 && (after == 0xa8 || after == 0xa9)) {  // U+2028, U+2029
      // For E2 80 A8 this is 0x2000 + 0xa8 - 0x80 = 0x2028.
      escape(0x2000 + after - 0x80);
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

namespace {

// format_line appended to `out`; the stamp with to_chars, which no locale touches.
void append_line(std::string& out, std::chrono::system_clock::time_point at, std::string_view message) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
  // Negative times are clamped because the digit arithmetic below needs a fraction from 0 to 999.
  const long long millis = since_epoch.count() < 0 ? 0 : static_cast<long long>(since_epoch.count());
  char stamp[32];
  char* end = std::to_chars(stamp, stamp + sizeof stamp, millis / 1000).ptr;
  // 1700000000045 ms leaves 45 here, written as "045" after "1700000000.".
  const auto fraction = static_cast<int>(millis % 1000);
  *end++ = '.';
  *end++ = static_cast<char>('0' + fraction / 100);
  *end++ = static_cast<char>('0' + fraction / 10 % 10);
  *end++ = static_cast<char>('0' + fraction % 10);
  *end++ = ' ';
  out.append(stamp, end);
  out.append(message);
  out += '\n';
}

}  // namespace

std::string format_line(std::chrono::system_clock::time_point now, std::string_view message) {
  std::string line;
  line.reserve(message.size() + 24);
  append_line(line, now, message);
  return line;
}

void init(const std::filesystem::path& log_dir) {
  const auto path = log_dir / LOG_FILE_NAME;
  std::error_code ignored;  // a folder that cannot be made makes the open fail, which is reported
  std::filesystem::create_directories(log_dir, ignored);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    const auto reason = std::system_category().message(errno);
    write_all(STDERR_FILENO, "failed to open log file " + path.string() + ": " + reason + "\n");
    return;
  }
  int unset = -1;
  // If a file is already open, it stays in use and the new descriptor is closed.
  if (!log_file.compare_exchange_strong(unset, fd)) ::close(fd);
  const std::filesystem::path* no_path = nullptr;
  auto* kept = new std::filesystem::path(path);  // lives until the process ends
  if (!log_file_path.compare_exchange_strong(no_path, kept)) delete kept;
  log("--- log opened at " + outside_text(path.string()) + " ---");
}

void log_entries(std::span<const Entry> entries) {
  if (entries.empty()) return;
  std::size_t size = 0;
  for (const auto& entry : entries) size += entry.message.size() + 1;
  std::string echoed;
  echoed.reserve(size);
  for (const auto& entry : entries) {
    echoed += entry.message;
    echoed += '\n';
  }
  // Written before the lock is taken, so batches from different threads may appear here in another
  // order than in the file.
  write_all(STDERR_FILENO, echoed);

  const int fd = log_file.load();
  if (fd < 0) return;
  // Held across the whole write, since write_all may need several calls and another thread's lines
  // must not land between them.
  const std::lock_guard lock(log_lock);
  if (log_poisoned) return;
  try {
    std::string lines;
    lines.reserve(size + entries.size() * 24);
    for (const auto& entry : entries) append_line(lines, entry.at, entry.message);
    write_all(fd, lines);
  } catch (...) {
    log_poisoned = true;
  }
}

void log(std::string_view message) {
  // The time is taken before any waiting for the lock, so stamps in the file can run slightly out
  // of order between threads.
  const Entry entry{std::chrono::system_clock::now(), std::string(message)};
  log_entries({&entry, 1});
}

std::optional<std::filesystem::path> log_path() {
  const auto* path = log_file_path.load();
  if (!path) return std::nullopt;
  return *path;
}

}  // namespace logging
