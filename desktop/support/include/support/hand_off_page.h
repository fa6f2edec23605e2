#pragma once
// A page that forwards the browser to an address that must not appear on a command line, which every
// local user can read (a sign-in's state and challenge): the browser is given the page's file URL
// instead. The page lives in a new folder only this user can read (0700, the page 0600) and goes,
// with its folder, when its record goes.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace hand_off {

class ForwardingPage {
 public:
  // Writes the page in a new folder under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
  static std::expected<ForwardingPage, std::string> write(std::string_view target);
  // The same under `parent`.
  static std::expected<ForwardingPage, std::string> write_in(const std::filesystem::path& parent,
                                                             std::string_view target);

  ForwardingPage(ForwardingPage&& other) noexcept;
  ForwardingPage& operator=(ForwardingPage&& other) noexcept;
  ForwardingPage(const ForwardingPage&) = delete;
  ForwardingPage& operator=(const ForwardingPage&) = delete;
  ~ForwardingPage();

  const std::filesystem::path& file() const { return file_; }
  // The page's file: URL, the address to hand to the browser.
  std::string url() const;

 private:
  ForwardingPage(std::filesystem::path folder, std::filesystem::path file)
      : folder_(std::move(folder)), file_(std::move(file)) {}
  void remove();

  std::filesystem::path folder_;
  std::filesystem::path file_;
};

// The page's HTML: an immediate refresh to `target`, and a link to it for a browser that does not
// follow the refresh.
std::string forwarding_page_html(std::string_view target);

}  // namespace hand_off
