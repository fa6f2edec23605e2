// config.json on disk, and the three backend-origin commands.
#include "config.h"

#include <support/atomic_file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>

namespace config {

namespace {

std::string system_text(int error) { return std::system_category().message(error); }

// What a path is when it is not a regular file, for the message.
std::string_view kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string not_a_regular_file(const std::filesystem::path& path, mode_t mode) {
  return path.string() + " is " + std::string(kind_of(mode)) + ", not a regular file";
}

std::string too_large(const std::filesystem::path& path) {
  return path.string() + " is larger than " + std::to_string(CONFIG_FILE_SIZE_LIMIT / (1024 * 1024)) +
         " MiB, more than a configuration file holds";
}

// Anything but a regular file of at most CONFIG_FILE_SIZE_LIMIT bytes (a named pipe, a device, a
// directory) is refused before it is opened: the main thread reads this file at start-up.
std::expected<void, std::string> check_metadata(const std::filesystem::path& path,
                                                const struct stat& metadata) {
  if (!S_ISREG(metadata.st_mode)) return std::unexpected(not_a_regular_file(path, metadata.st_mode));
  if (static_cast<std::uintmax_t>(metadata.st_size) > CONFIG_FILE_SIZE_LIMIT)
    return std::unexpected(too_large(path));
  return {};
}

// Opens the file that `path` names now. It may have been replaced since it was looked at: O_NONBLOCK
// keeps a named pipe from blocking the open, and the opened file is checked again (`opened`).
std::expected<int, std::string> open_regular_file(const std::filesystem::path& path, struct stat& opened) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(system_text(errno));
  if (::fstat(fd, &opened) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(system_text(error));
  }
  if (!S_ISREG(opened.st_mode)) {
    ::close(fd);
    return std::unexpected(not_a_regular_file(path, opened.st_mode));
  }
  return fd;
}

// The whole text of an open regular file, read from its start whatever the descriptor's offset; a file
// that grows past CONFIG_FILE_SIZE_LIMIT while it is read is refused. `size` is its size as last seen:
// the buffer has one byte more, so a read that does not fill it has reached the end and the usual file
// takes a single read.
std::expected<std::string, std::string> read_from_start(int fd, const std::filesystem::path& path,
                                                        off_t size) {
  std::string text;
  std::size_t wanted =
      std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(size, 0)), CONFIG_FILE_SIZE_LIMIT) + 1;
  for (;;) {
    const std::size_t used = text.size();
    text.resize(used + wanted);
    const ssize_t n = ::pread(fd, text.data() + used, wanted, static_cast<off_t>(used));
    if (n < 0 && errno == EINTR) {
      text.resize(used);
      continue;
    }
    if (n < 0) return std::unexpected(system_text(errno));
    text.resize(used + static_cast<std::size_t>(n));
    if (text.size() > CONFIG_FILE_SIZE_LIMIT) return std::unexpected(too_large(path));
    if (static_cast<std::size_t>(n) < wanted) break;
    wanted = 16384;  // the file grew while it was read
  }
  return text;
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path,
                                                        const struct stat& metadata) {
  if (auto checked = check_metadata(path, metadata); !checked) return std::unexpected(checked.error());
  struct stat opened {};
  auto fd = open_regular_file(path, opened);
  if (!fd) return std::unexpected(std::move(fd.error()));
  auto text = read_from_start(*fd, path, opened.st_size);
  ::close(*fd);
  return text;
}

// The same file, unchanged in everything that decides whether this process may read it.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
         a.st_gid == b.st_gid && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values past U+10FFFF.
bool is_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (c < 0x80) {
      ++p;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3;
      if (c == 0xe0) low = 0xa0;
      if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
      if (c == 0xf0) low = 0x90;
      if (c == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xbf) return false;
    }
    p += length;
  }
  return true;
}

}  // namespace

std::expected<std::filesystem::path, std::string> config_path(const AppHandle& app) {
  assert(app.config_dir && "the application handle names its configuration directory");
  auto dir = app.config_dir();
  if (!dir) return std::unexpected(std::move(dir.error()));
  return *dir / CONFIG_FILE_NAME;
}

std::expected<std::optional<std::string>, std::string> read_config_text(const std::filesystem::path& path) {
  // Until the first write there is no file, and every reader gets the defaults.
  struct stat metadata {};
  if (::stat(path.c_str(), &metadata) != 0) return std::nullopt;
  auto text = read_whole_file(path, metadata);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::move(*text);
}

ConfigFileReader::OpenFile::~OpenFile() { ::close(fd); }

ConfigFileReader::ConfigFileReader(std::filesystem::path path) : path_(std::move(path)) {}

std::expected<std::optional<std::string>, std::string> ConfigFileReader::read_text() {
  struct stat metadata {};
  if (::stat(path_.c_str(), &metadata) != 0) {
    std::lock_guard lock(mutex_);
    open_.reset();
    return std::nullopt;
  }
  if (auto checked = check_metadata(path_, metadata); !checked) return std::unexpected(checked.error());
  std::shared_ptr<const OpenFile> file;
  {
    std::lock_guard lock(mutex_);
    if (open_ && same_file(open_->metadata, metadata)) file = open_;
  }
  if (!file) {
    auto opened = std::make_shared<OpenFile>();
    auto fd = open_regular_file(path_, opened->metadata);
    if (!fd) return std::unexpected(std::move(fd.error()));
    opened->fd = *fd;
    file = opened;
    std::lock_guard lock(mutex_);
    open_ = std::move(opened);
  }
  // The size the path shows now: an edit in place may have changed it since the file was opened.
  auto text = read_from_start(file->fd, path_, metadata.st_size);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::move(*text);
}

std::expected<DesktopConfig, std::string> parse_config_text(std::string_view text) {
  if (!is_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return json_reader::from_text<DesktopConfig>(text);
}

std::expected<DesktopConfig, std::string> read_config(const std::filesystem::path& path) {
  auto text = read_config_text(path);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return DesktopConfig{};
  return parse_config_text(**text);
}

std::expected<void, std::string> write_config(const std::filesystem::path& path,
                                              const DesktopConfig& config) {
  // What the reader refuses is never written: every later read, and so every command, would fail.
  auto text = config_file_text(config);
  if (!text) return std::unexpected(std::move(text.error()));
  if (text->size() > CONFIG_FILE_SIZE_LIMIT) return std::unexpected(too_large(path));
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(ec.message());
  }
  return atomic_file::replace(path, *text);
}

// ---- commands -----------------------------------------------------------------------------------

std::expected<std::string, std::string> get_backend_origin(const AppHandle& app) {
  auto path = config_path(app);
  if (!path) return std::unexpected(std::move(path.error()));
  auto config = read_config(*path);
  if (!config) return std::unexpected(std::move(config.error()));
  return config->resolved_backend_origin();
}

std::expected<std::string, std::string> set_backend_origin(const AppHandle& app, std::string_view origin) {
  auto normalized = normalize_origin(origin);
  if (!normalized) return normalized;
  auto path = config_path(app);
  if (!path) return std::unexpected(std::move(path.error()));
  // A file that cannot be read or parsed is never overwritten here.
  auto config = read_config(*path);
  if (!config) return std::unexpected(std::move(config.error()));
  config->backend_origin = *normalized;
  if (auto written = write_config(*path, *config); !written)
    return std::unexpected(std::move(written.error()));
  return normalized;
}

std::expected<std::string, std::string> reset_backend_origin(const AppHandle& app) {
  auto path = config_path(app);
  if (!path) return std::unexpected(std::move(path.error()));
  auto config = read_config(*path);
  if (!config) return std::unexpected(std::move(config.error()));
  config->backend_origin = std::nullopt;
  if (auto written = write_config(*path, *config); !written)
    return std::unexpected(std::move(written.error()));
  return std::string(DEFAULT_BACKEND_ORIGIN);
}

}  // namespace config
