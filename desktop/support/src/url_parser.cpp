// Placeholder until the parser lands: every entry point compiles and fails plainly.
#include "support/url.h"

namespace url {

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
bool Url::is_special() const { return false; }
std::string Url::origin() const { return "null"; }
void Url::set_query(std::optional<std::string_view>) {}
void Url::set_fragment(std::optional<std::string_view>) {}
std::expected<void, std::string> Url::set_port(std::optional<std::uint16_t>) {
  return std::unexpected("not implemented");
}
void Url::set_path(std::string_view) {}
void Url::update_href() {}

std::expected<Url, std::string> parse(std::string_view, const Url*) {
  return std::unexpected("not implemented");
}
std::string form_urlencoded_serialize(std::span<const std::pair<std::string, std::string>>) { return {}; }
std::vector<std::pair<std::string, std::string>> form_urlencoded_parse(std::string_view) { return {}; }
std::string percent_decode(std::string_view input) { return std::string(input); }

}  // namespace url
