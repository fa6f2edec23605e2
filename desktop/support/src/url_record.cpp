// The URL record's accessors, serialisations and the port setter.
#include <charconv>

#include "support/url.h"
#include "url_internal.h"

namespace url::detail {

// The comparison is exact, so the scheme must already be in lower case.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

namespace {
void append_port(std::string& out, std::uint16_t port) {
  // The largest port, 65535, has five digits, so the conversion always fits. It writes no
  // terminating null, hence the end pointer.
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, port).ptr;
  out.push_back(':');
  out.append(digits, end);
}
}  // namespace

}  // namespace url::detail

namespace url {

// The flag tells an absent host from an empty one. The view refers to the record's own storage.
std::optional<std::string_view> Url::host() const {
  if (!has_host_) return std::nullopt;
  return host_;
}

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return query_;
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return fragment_;
}

bool Url::is_special() const { return detail::is_special_scheme(scheme_); }

// Other schemes, `file` among them, give the string `null`. A `blob` recurses one level at most,
// since the inner scheme must be http or https.
std::string Url::origin() const {
  if (scheme_ == "blob") {
    // The origin of the URL inside, when that is an http(s) URL.
    const auto inner = parse(path_);
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp") {
    std::string out = scheme_;
    out += "://";
    out += host_;
    if (port_) detail::append_port(out, *port_);
    return out;
  }
  return "null";
}

// No port is stored when it equals the scheme's default: 443 on https clears `port_`, so neither
// the href nor the origin shows it. An empty argument removes the port, and a refused call changes
// nothing.
std::expected<void, std::string> Url::set_port(std::optional<std::uint16_t> port) {
  if (!has_host_ || host_.empty() || scheme_ == "file") return std::unexpected("URL cannot have a port");
  if (port && detail::default_port(scheme_) == *port) port.reset();
  port_ = port;
  update_href();
  return {};
}

// Rebuilds `href_` from the components, so it must run after any of them changes. The 16 spare
// bytes cover the delimiters and the port, at most 13: `:`, `//`, `:`, `@`, `:65535`, `?` and `#`.
void Url::update_href() {
  href_.clear();
  href_.reserve(scheme_.size() + username_.size() + password_.size() + host_.size() + path_.size() +
                query_.size() + fragment_.size() + 16);
  href_ += scheme_;
  href_.push_back(':');
  if (has_host_) {
    href_ += "//";
    // A password without a user name still needs its colon, as in `:pw@`. A user name alone gets
    // none.
    if (!username_.empty() || !password_.empty()) {
      href_ += username_;
      if (!password_.empty()) {
        href_.push_back(':');
        href_ += password_;
      }
      href_.push_back('@');
    }
    href_ += host_;
    if (port_) detail::append_port(href_, *port_);
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Without "/." the first empty segment would read as an authority when parsed again.
    href_ += "/.";
  }
  href_ += path_;
  // Testing the flag, not the text, keeps the bare `?` of an empty query.
  if (has_query_) {
    href_.push_back('?');
    href_ += query_;
  }
  if (has_fragment_) {
    href_.push_back('#');
    href_ += fragment_;
  }
}

}  // namespace url
