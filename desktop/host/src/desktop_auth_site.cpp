// Whether a backend's sign-in pages are on the backend's own site. A backend receives the code and
// the verifier at its exchange, so sign-in pages of another site would hand it that site's sign-in
// (the mix-up of RFC 9700, section 4.4).
#include "desktop_auth.h"

#include <libpsl.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace desktop_auth {

namespace {

bool is_ipv4(std::string_view host) {
  // A special URL's host that is digits and dots alone was parsed as an IPv4 address.
  return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// localhost, 127.0.0.0/8 and ::1: one host, this machine's.
bool is_loopback(std::string_view host) {
  return host == "localhost" || host == "[::1]" || (is_ipv4(host) && host.starts_with("127."));
}

std::uint16_t effective_port(const url::Url& url) {
  if (const auto port = url.port()) return *port;
  return url.scheme() == "https" ? 443 : 80;
}

// The site of a DNS name: its registrable domain by the public suffix list; the name itself when it
// has none (it is a public suffix, or no list could be loaded).
std::string site_of(std::string_view host) {
  static const psl_ctx_t* const list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  const std::string name(host);
  const char* registrable = list ? psl_registrable_domain(list, name.c_str()) : nullptr;
  return registrable ? std::string(registrable) : name;
}

}  // namespace

bool same_site(const url::Url& backend, const url::Url& sign_in) {
  if (backend.scheme() != sign_in.scheme()) return false;
  const std::string_view backend_host = backend.host().value_or("");
  const std::string_view sign_in_host = sign_in.host().value_or("");
  if (backend_host.empty() || sign_in_host.empty()) return false;
  if (is_loopback(backend_host) || is_loopback(sign_in_host)) {
    // Another port on this machine may be another user's program.
    return is_loopback(backend_host) && is_loopback(sign_in_host) &&
           effective_port(backend) == effective_port(sign_in);
  }
  const bool backend_ip = is_ipv4(backend_host) || backend_host.starts_with('[');
  const bool sign_in_ip = is_ipv4(sign_in_host) || sign_in_host.starts_with('[');
  if (backend_ip || sign_in_ip) return backend_host == sign_in_host;
  return site_of(backend_host) == site_of(sign_in_host);
}

}  // namespace desktop_auth
