/*
 * Checks a signed update package and swaps it in for the installed executable. verify_package ties
 * the bytes to a minisign signature, and check_signed_version then compares the version in that
 * signature's trusted comment with the running version and the offered one. StagedPackage holds
 * the new bytes in a temporary file beside the executable: create makes and locks it, append fills
 * it, with_contents reads it back, and commit renames it over the target. The file lock is what
 * processes share: remove_stale_packages deletes a staged file only if it can take that lock.
 */
#include "shell/updater.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace shell::updater {
namespace fs = std::filesystem;

namespace {

std::string system_error_text(int error) { return std::strerror(error); }

// A write may take fewer bytes than offered, so the span shrinks by what was taken: if 4 of 10
// bytes go out, the next round offers 6. On false, errno is still the one from write, which
// StagedPackage::fail reads.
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

// ".<executable>.update-": the name of a staged package, before mkostemp's six letters and digits.
std::string staged_prefix(const fs::path& installed) {
  return "." + installed.filename().string() + ".update-";
}

// Exactly six letters or digits must follow the prefix. For an executable `app`,
// `.app.update-a1B2c3` matches and `.app.update-a1B2c3.bak` does not, so clean-up leaves the
// second alone.
bool is_staged_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() != prefix.size() + 6) return false;
  return std::ranges::all_of(name.substr(prefix.size()),
                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

// The signature text is base64 around a minisign signature; decoding, parsing and verifying stop
// at the first failure. The caller gets the parsed signature back only after it has verified
// against the package, ready for check_signed_version.
std::expected<minisign::Signature, std::string> verify_package(const minisign::PublicKey& key,
                                                               std::string_view signature,
                                                               std::span<const std::uint8_t> package) {
  // Four base64 characters hold three bytes, and the extra 3 covers what the division drops: 10
  // characters give 2 * 3 + 3 = 9 bytes of room for the 7 they can hold.
  std::string text(signature.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure. With no ignore set and no end pointer, a stray character such as a newline makes the
  // decoding fail instead of ending it early.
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
  return std::move(*parsed);
}

// Walks the fields between spaces and tabs and returns the rest of the first one that starts with
// SIGNED_VERSION_FIELD. That rest may be empty; check_signed_version leaves it to parse_version to
// refuse it.
std::optional<std::string> signed_version(std::string_view comment) {
  std::size_t at = 0;
  while (at < comment.size()) {
    std::size_t end = comment.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = comment.size();
    std::string_view field = comment.substr(at, end - at);
    if (field.starts_with(SIGNED_VERSION_FIELD))
      return std::string(field.substr(SIGNED_VERSION_FIELD.size()));
    at = end + 1;
  }
  return std::nullopt;
}

// A valid signature alone does not say that a package is new: an old release is still correctly
// signed. With 1.4.0 running, a package signed as 1.3.9 is refused even when the feed offers it as
// 1.3.9.
std::expected<void, std::string> check_signed_version(const minisign::Signature& signature,
                                                      const Update& update) {
  auto named = signed_version(signature.trusted_comment);
  if (!named) {
    return std::unexpected(
        "the update package's signature names no version: its trusted comment must hold `" +
        std::string(SIGNED_VERSION_FIELD) + "<version>`");
  }
  auto version = parse_version(*named);
  if (!version) return std::unexpected("the update package's signed version " + version.error());
  auto current = parse_version(update.current_version);
  if (!current) return std::unexpected("the running version " + current.error());
  // Equal precedence is refused too, and build metadata does not count: 1.4.0+2 does not replace
  // 1.4.0.
  if (compare_precedence(*version, *current) <= 0) {
    return std::unexpected("the update package is signed as version " + *named +
                           ", which is not newer than the running version " + update.current_version +
                           ": refused");
  }
  // Compared as text and not by precedence, so a package signed as 1.5.0+a does not pass for an
  // offered 1.5.0.
  if (*named != update.version) {
    return std::unexpected("the update package is signed as version " + *named +
                           ", but the release feed offers it as " + update.version + ": refused");
  }
  return {};
}

// Works on the text of the path and follows no links, which is why check_replaceable resolves the
// path first. `/usr/bin/app` gives true; `/usr/local/bin/app` and `/opt/app` give false.
bool in_package_manager_prefix(const fs::path& executable) {
  auto text = executable.lexically_normal().string();
  return text.starts_with("/usr/") && !text.starts_with("/usr/local/");
}

// Tests the directory and not the executable, because staging creates a file there and commit
// renames over the old entry. AT_EACCESS asks for the effective user, the one those later calls
// are judged by.
std::expected<void, std::string> check_replaceable(const fs::path& executable) {
  std::error_code error;
  fs::path installed = fs::canonical(executable, error);
  if (error) installed = executable;
  bool writable = ::faccessat(AT_FDCWD, installed.parent_path().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  if (writable && !in_package_manager_prefix(installed)) return {};
  return std::unexpected(installed.string() + " is " + std::string(PACKAGE_MANAGER_REFUSAL));
}

// Resolves symbolic links first, so that commit replaces the real file and leaves a link to it as
// it is.
std::expected<StagedPackage, std::string> StagedPackage::create(const fs::path& target) {
  std::error_code error;
  StagedPackage staged;
  staged.installed_ = fs::canonical(target, error);
  if (error)
    return std::unexpected("the installed executable " + target.string() +
                           " was not found: " + error.message());
  struct stat status {};
  if (::stat(staged.installed_.c_str(), &status) != 0) {
    return std::unexpected("the installed executable " + staged.installed_.string() +
                           " cannot be read: " + system_error_text(errno));
  }
  if (!S_ISREG(status.st_mode))
    return std::unexpected("the installed executable " + staged.installed_.string() +
                           " is not a regular file");
  // Kept for commit, since mkostemp creates its file readable and writable by the owner only,
  // which could not be executed.
  staged.mode_ = status.st_mode & 07777;
  // The file must sit in the executable's own directory: rename cannot cross file systems.
  auto pattern = (staged.installed_.parent_path() / (staged_prefix(staged.installed_) + "XXXXXX")).string();
  // Another process's clean-up may take a file between its creation and its lock: make another.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // mkostemp overwrites the X's in place, so each attempt needs a fresh copy of the pattern.
    staged.temporary_ = pattern;
    staged.fd_ = ::mkostemp(staged.temporary_.data(), O_CLOEXEC);
    if (staged.fd_ < 0) {
      // Saved at once, because later calls may change errno. The cleared name then leaves the
      // destructor nothing to unlink.
      int cause = errno;
      staged.temporary_.clear();
      return std::unexpected("the update cannot be written beside " + staged.installed_.string() + ": " +
                             system_error_text(cause));
    }
    // Where the file system has no locks, nothing is ever taken as stale either.
    bool taken = ::flock(staged.fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // A link count of 0 means that the file was unlinked before the lock was taken; the descriptor
    // would still work, but commit would have no name to rename.
    struct stat made {};
    if (!taken && ::fstat(staged.fd_, &made) == 0 && made.st_nlink > 0) return staged;
    ::close(staged.fd_);
    staged.fd_ = -1;
  }
  staged.temporary_.clear();
  return std::unexpected("the update cannot be written beside " + staged.installed_.string() +
                         ": its temporary file was removed as it was made");
}

// The source gives up both the name and the descriptor; otherwise its destructor would delete the
// file that the new object now owns.
StagedPackage::StagedPackage(StagedPackage&& other) noexcept
    : installed_(std::move(other.installed_)),
      temporary_(std::exchange(other.temporary_, {})),
      mode_(other.mode_),
      fd_(std::exchange(other.fd_, -1)) {}

// A package dropped before commit takes its temporary file with it. After commit both members are
// already cleared, so nothing happens here.
StagedPackage::~StagedPackage() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// Call it straight after the step that failed: it reads errno first, before close and unlink can
// change it. Afterwards fd_ is -1, so later calls to append, with_contents or commit report that
// the file is gone.
std::expected<void, std::string> StagedPackage::fail(const char* step) {
  int cause = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  std::string file = std::exchange(temporary_, {});
  return std::unexpected(std::string("the update could not be installed: ") + step + " " + file + ": " +
                         system_error_text(cause));
}

// A failed write discards the whole staged file, so an append cannot be retried after an error.
std::expected<void, std::string> StagedPackage::append(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return std::unexpected(std::string("the update's temporary file is gone"));
  if (!write_all(fd_, bytes)) return fail("writing");
  return {};
}

// Maps the file from its start, whatever position the appends have reached. The span is valid only
// while `use` runs. An error from `use` is passed on without fail, so the staged file stays until
// the object is destroyed.
std::expected<void, std::string> StagedPackage::with_contents(
    const std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>& use) {
  if (fd_ < 0) return std::unexpected(std::string("the update's temporary file is gone"));
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return fail("reading");
  auto size = static_cast<std::size_t>(status.st_size);
  // mmap refuses a length of zero, so an empty file is handed over as an empty span.
  if (size == 0) return use({});
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (mapped == MAP_FAILED) return fail("reading");
  auto result = use(std::span(static_cast<const std::uint8_t*>(mapped), size));
  ::munmap(mapped, size);
  return result;
}

// The order matters: mode and bytes are flushed before the rename, or a crash could leave the
// installed name on an incomplete file. The rename is atomic, so the path names either the old
// executable or the whole new one.
std::expected<void, std::string> StagedPackage::commit() {
  if (fd_ < 0) return std::unexpected(std::string("the update's temporary file is gone"));
  if (::fchmod(fd_, mode_) != 0) return fail("setting the mode of");
  if (::fsync(fd_) != 0) return fail("flushing");
  // Renamed while still locked: an unlocked file of the staged name would be another start's to remove.
  if (::rename(temporary_.c_str(), installed_.c_str()) != 0) return fail("renaming");
  temporary_.clear();
  ::close(std::exchange(fd_, -1));  // the bytes are on disk already
  flush_directory(installed_.parent_path());
  return {};
}

// Best effort: a file that cannot be opened, checked or locked is skipped without a message. If
// the directory cannot be read, the iterator equals the end and the loop does not run.
void remove_stale_packages(const fs::path& executable) {
  std::error_code error;
  fs::path installed = fs::canonical(executable, error);
  if (error) return;
  const std::string prefix = staged_prefix(installed);
  const fs::path dir = installed.parent_path();
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (!is_staged_name(name, prefix)) continue;
    // O_NOFOLLOW refuses a symbolic link with a staged name, and O_NONBLOCK keeps a named pipe
    // from hanging the open before its type is checked.
    int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    // A download still running holds its lock; the name must still be this file when it goes.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(entry.path().c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
      ::unlink(entry.path().c_str());
    ::close(fd);
  }
}

}  // namespace shell::updater
