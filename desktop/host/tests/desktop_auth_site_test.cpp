// Which sign-in pages a backend may send the browser to: those of its own site. The rule over a
// table of backend and sign-in origins.
#include "desktop_auth.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string backend;
  std::string sign_in;
  bool same;
};

TEST(SameSite, TheSignInPagesOfABackendAreThoseOfItsOwnSite) {
  const Case cases[] = {
      // DNS names: the registrable domain by the public suffix list.
      {"https://api.trovena.io", "https://api.trovena.io", true},
      {"https://api.trovena.io", "https://auth.trovena.io", true},
      {"https://api.trovena.io", "https://trovena.io:8443", true},
      {"https://api.trovena.io", "https://trovena.io.example.com", false},
      {"https://api.trovena.io", "https://example.com", false},
      {"https://api.trovena.io", "http://auth.trovena.io", false},
      {"http://api.trovena.io", "https://auth.trovena.io", false},
      {"https://a.x.co.uk", "https://b.x.co.uk", true},
      {"https://x.co.uk", "https://y.co.uk", false},
      {"https://alice.github.io", "https://bob.github.io", false},
      {"https://alice.github.io", "https://alice.github.io", true},
      {"https://BÜCHER.example", "https://login.xn--bcher-kva.example", true},
      // Loopback: one host, and the same port.
      {"http://127.0.0.1:3800", "http://localhost:3800", true},
      {"http://localhost:3800", "http://[::1]:3800", true},
      {"http://127.0.0.1:3800", "http://127.8.9.10:3800", true},
      {"http://localhost", "http://127.0.0.1:80", true},
      {"http://127.0.0.1:3800", "http://127.0.0.1:3801", false},
      {"http://127.0.0.1:3800", "https://127.0.0.1:3800", false},
      {"http://localhost:3800", "http://auth.localhost:3800", false},
      {"http://localhost:3800", "http://example.com:3800", false},
      {"https://example.com", "https://localhost", false},
      // Any other IP address: only itself.
      {"http://192.168.1.20:3800", "http://192.168.1.20:3900", true},
      {"http://192.168.1.20:3800", "http://192.168.1.21:3800", false},
      {"https://[2001:db8::1]", "https://[2001:db8::1]:8443", true},
      {"https://[2001:db8::1]", "https://[2001:db8::2]", false},
      {"https://10.0.0.1", "https://10.0.0.1.example.com", false},
      {"https://example.com", "https://93.184.216.34", false},
  };
  for (const auto& c : cases) {
    const auto backend = url::parse(c.backend);
    const auto sign_in = url::parse(c.sign_in);
    ASSERT_TRUE(backend && sign_in) << c.backend << " " << c.sign_in;
    EXPECT_EQ(desktop_auth::same_site(*backend, *sign_in), c.same) << c.backend << " -> " << c.sign_in;
    EXPECT_EQ(desktop_auth::same_site(*sign_in, *backend), c.same) << c.sign_in << " -> " << c.backend;
  }
}

}  // namespace
