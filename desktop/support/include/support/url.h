#pragma once
// URLs as the WHATWG URL Standard defines them: the basic URL parser (special and non-special
// schemes, relative references against a base), host parsing (international domains through UTS #46,
// IPv4 in every number form, IPv6, opaque hosts), the percent-encode sets, the serialisations and
// application/x-www-form-urlencoded. Nothing here throws.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace url {

namespace detail {
struct Parser;
}

class Url {
 public:
  const std::string& href() const { return href_; }    // the serialisation
  std::string_view scheme() const { return scheme_; }  // "https" (no ':')
  std::string_view username() const { return username_; }
  std::string_view password() const { return password_; }
  // The serialised host without port (domain, dotted IPv4, "[v6]"); nullopt when the URL has none.
  std::optional<std::string_view> host() const;
  // nullopt when absent or the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  // The serialised path ("/a/b"), or the opaque path.
  std::string_view path() const { return path_; }
  // Without '?'; nullopt when absent (distinct from empty).
  std::optional<std::string_view> query() const;
  // Without '#'.
  std::optional<std::string_view> fragment() const;
  bool is_special() const;
  bool has_opaque_path() const { return opaque_path_; }
  // ASCII serialisation of the origin; "null" when opaque.
  std::string origin() const;

  // As the URL's query setter does: encoded with the (special-)query percent-encode set; a leading
  // '?' is part of the value here, not stripped.
  void set_query(std::optional<std::string_view> query);
  // As the URL's hash setter does, with the fragment percent-encode set.
  void set_fragment(std::optional<std::string_view> fragment);
  // As the port setter does with a number: refused (with an error) when the URL cannot have a port
  // (no host, an empty host, or a file: URL). The scheme's default port is stored as no port.
  std::expected<void, std::string> set_port(std::optional<std::uint16_t> port);
  // As the pathname setter does: ignored for a URL with an opaque path; otherwise the text is parsed
  // as a path (dot segments resolved, percent-encoded with the path set).
  void set_path(std::string_view path);

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend struct detail::Parser;
  void update_href();

  std::string href_;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::string host_;
  std::string path_;
  std::string query_;
  std::string fragment_;
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
  bool opaque_path_ = false;
};

// Parses input, resolving it against base when given. The error names the cause in a short phrase
// ("relative URL without a base", "invalid port number", "invalid IPv6 address", …).
std::expected<Url, std::string> parse(std::string_view input, const Url* base = nullptr);

// application/x-www-form-urlencoded
std::string form_urlencoded_serialize(std::span<const std::pair<std::string, std::string>> pairs);
std::vector<std::pair<std::string, std::string>> form_urlencoded_parse(std::string_view input);
// Bytes out; a '%' not followed by two hex digits stays as is.
std::string percent_decode(std::string_view input);

}  // namespace url
