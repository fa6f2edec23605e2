#include "shell/updater.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shell::updater {
namespace fs = std::filesystem;

namespace {

std::string system_error_text(int error) { return std::strerror(error); }

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes a completed rename survive a crash; the new file is in place whether or not this works.
void flush_directory(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<void, std::string> verify_package(const minisign::PublicKey& key, std::string_view signature,
                                                std::span<const std::uint8_t> package) {
  std::string text(signature.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_init() < 0 ||
      sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), signature.data(),
                        signature.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::unexpected("the update package's signature is not base64");
  }
  text.resize(length);
  auto parsed = minisign::parse_signature(text);
  if (!parsed) return std::unexpected("the update package's signature cannot be read: " + parsed.error());
  auto verified = minisign::verify(key, *parsed, package);
  if (!verified)
    return std::unexpected("the update package failed signature verification: " + verified.error());
  return {};
}

std::expected<void, std::string> install_executable(const fs::path& target,
                                                    std::span<const std::uint8_t> package) {
  std::error_code error;
  fs::path installed = fs::canonical(target, error);
  if (error)
    return std::unexpected("the installed executable " + target.string() +
                           " was not found: " + error.message());
  struct stat status {};
  if (::stat(installed.c_str(), &status) != 0) {
    return std::unexpected("the installed executable " + installed.string() +
                           " cannot be read: " + system_error_text(errno));
  }
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected("the installed executable " + installed.string() + " is not a regular file");
  }

  std::string temporary =
      (installed.parent_path() / ("." + installed.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected("the update cannot be written beside " + installed.string() + ": " +
                           system_error_text(errno));
  }
  auto fail = [&](const char* step) {
    int cause = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(std::string("the update could not be installed: ") + step + " " + temporary +
                           ": " + system_error_text(cause));
  };
  if (!write_all(fd, package)) return fail("writing");
  if (::fchmod(fd, status.st_mode & 07777) != 0) return fail("setting the mode of");
  if (::fsync(fd) != 0) return fail("flushing");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("closing");
  if (::rename(temporary.c_str(), installed.c_str()) != 0) return fail("renaming");
  flush_directory(installed.parent_path());
  return {};
}

}  // namespace shell::updater
