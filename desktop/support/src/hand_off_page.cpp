/*
 * Puts a small HTML page that forwards the browser to a target address into a private temporary
 * folder, and gives out its file URL. Writing makes the folder first, then the file, then the
 * contents, and the returned ForwardingPage owns the folder. The folder is removed with its owner,
 * so the page must outlive whatever opens the URL. Moving passes ownership on; an empty folder
 * path marks an object that owns nothing.
 */
#include "support/hand_off_page.h"

#include "support/html.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace hand_off {

namespace {

// A variable that is unset, empty or names no directory falls through to the next. The error_code
// overload makes a failed lookup count as no directory instead of throwing.
std::filesystem::path private_parent() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    std::error_code error;
    if (value && *value && std::filesystem::is_directory(value, error)) return value;
  }
  return "/tmp";
}

std::unexpected<std::string> failure(std::string_view what, int error) {
  return std::unexpected(std::string(what) + ": " + std::system_category().message(error));
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    // A write may take only part: with 4 of 10 bytes taken, the next round starts at the fifth.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string forwarding_page_html(std::string_view target) {
  // The target lands inside two quoted attributes, so it is escaped before either use.
  const std::string escaped = html::escape(target);
  return "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<meta http-equiv=\"refresh\" content=\"0; url=" +
         escaped +
         "\">\n<title>Trovena sign-in</title>\n</head>\n<body>\n"
         "<p><a href=\"" +
         escaped + "\">Continue to the sign-in page</a></p>\n</body>\n</html>\n";
}

std::expected<ForwardingPage, std::string> ForwardingPage::write(std::string_view target) {
  return write_in(private_parent(), target);
}

std::expected<ForwardingPage, std::string> ForwardingPage::write_in(const std::filesystem::path& parent,
                                                                    std::string_view target) {
  // mkdtemp makes the folder with mode 0700, atomically and under a name nobody could have taken.
  std::string folder = (parent / "trovena-sign-in-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return failure("could not make a private folder", errno);
  // The page owns the folder from here on, so the early returns below remove it through the
  // destructor.
  ForwardingPage page(folder, std::filesystem::path(folder) / "sign-in.html");
  const int fd = ::open(page.file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return failure("could not write the sign-in page", errno);
  // The mode given to open() is narrowed by the umask only; this makes it exactly 0600.
  const bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, forwarding_page_html(target));
  // Saved before close(), which runs in either case and may overwrite errno.
  const int error = errno;
  if (::close(fd) != 0 || !written)
    return failure("could not write the sign-in page", written ? errno : error);
  return page;
}

ForwardingPage::ForwardingPage(ForwardingPage&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), file_(std::exchange(other.file_, {})) {}

ForwardingPage& ForwardingPage::operator=(ForwardingPage&& other) noexcept {
  if (this != &other) {
    // The folder held so far goes first, as the assignments below would lose its path.
    remove();
    folder_ = std::exchange(other.folder_, {});
    file_ = std::exchange(other.file_, {});
  }
  return *this;
}

ForwardingPage::~ForwardingPage() { remove(); }

void ForwardingPage::remove() {
  if (folder_.empty()) return;
  // A folder that cannot be removed is left behind without a word: the destructor has nobody to
  // report to.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  folder_.clear();
}

std::string ForwardingPage::url() const {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out = "file://";
  // Unsigned, so that bytes from 0x80 up give a table index of 0 to 15 after the shift. The byte
  // 0xC3 becomes %C3, and a space becomes %20.
  for (const unsigned char c : file_.string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    }
  }
  return out;
}

}  // namespace hand_off
