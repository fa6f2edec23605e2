/*
 * Replaces a file by writing the new contents to a temporary file in the same folder, flushing it
 * and renaming it over the target, so the path leads to either the old contents or the complete
 * new ones. The order matters: flushing before the rename keeps a crash from leaving the name on
 * unwritten data. A guard object owns the descriptor and temporary name, so a failure before the
 * rename cleans up on return.
 */
#include "support/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

namespace atomic_file {

namespace {

std::string system_text(int error) { return std::system_category().message(error); }

// Closes the descriptor and removes the temporary file unless the rename took it over.
struct TemporaryFile {
  int fd = -1;
  std::filesystem::path path;
  bool renamed = false;

  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty() && !renamed) ::unlink(path.c_str());
  }
};

std::filesystem::path temporary_name(const std::filesystem::path& target) {
  // The process id and salt separate processes, the atomic counter concurrent calls within one.
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  auto name = target.filename();
  name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(salt) + "-" + std::to_string(counter++);
  return target.parent_path() / name;
}

// The file that a rename must replace: the end of a chain of symbolic links, or the path itself.
std::filesystem::path replaced_file(const std::filesystem::path& path) {
  std::error_code ec;
  // A dangling link makes canonical fail; the link itself is then replaced.
  if (!std::filesystem::is_symlink(path, ec)) return path;
  auto target = std::filesystem::canonical(path, ec);
  return ec ? path : target;
}

std::expected<void, std::string> write_all(int fd, std::string_view contents, const WriteFn& write) {
  while (!contents.empty()) {
    const ssize_t n =
        write ? write(fd, contents.data(), contents.size()) : ::write(fd, contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_text(errno));
    }
    // Zero progress counts as an I/O error, since retrying could loop forever.
    if (n == 0) return std::unexpected(system_text(EIO));
    // After a short write, say 4 of 10 bytes, the loop continues with the remaining 6.
    contents.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Makes the rename itself durable; a folder that cannot be flushed is no error of the write.
void flush_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<void, std::string> replace(const std::filesystem::path& path, std::string_view contents,
                                         const WriteFn& write) {
  const auto target = replaced_file(path);
  TemporaryFile temporary;
  for (int attempt = 0; temporary.fd < 0; ++attempt) {
    temporary.path = temporary_name(target);
    temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temporary.fd < 0) {
      const int error = errno;
      // On EEXIST the file belongs to someone else, so the guard must not unlink it.
      temporary.path.clear();
      if (error != EEXIST || attempt == 10) return std::unexpected(system_text(error));
    }
  }

  struct stat existing {};
  // Copies the old file's mode, which the umask may have narrowed at creation; a new file keeps
  // the umask's result.
  if (::stat(target.c_str(), &existing) == 0) ::fchmod(temporary.fd, existing.st_mode & 07777);

  if (auto written = write_all(temporary.fd, contents, write); !written) return written;
  if (::fsync(temporary.fd) != 0) return std::unexpected(system_text(errno));
  const int fd = temporary.fd;
  // Cleared before closing, so the guard cannot close the same number again after a failed close.
  temporary.fd = -1;
  if (::close(fd) != 0) return std::unexpected(system_text(errno));
  if (::rename(temporary.path.c_str(), target.c_str()) != 0) return std::unexpected(system_text(errno));
  temporary.renamed = true;
  flush_folder(target.parent_path());
  return {};
}

}  // namespace atomic_file
