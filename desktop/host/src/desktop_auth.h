#pragma once
// The desktop sign-in: the browser sign-in with PKCE (S256), a random state and nonce and a one-time
// loopback listener, then the exchange of the callback's code for an access token, which is stored
// for the backend origin the sign-in asked first. Both service calls go through the API gateway.
#include "api_client.h"
#include "app_handle.h"
#include "app_state.h"
#include "desktop_auth_callback.h"
#include "desktop_auth_listener.h"

#include <support/url.h>
#include <asio.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace desktop_auth {

// The command: resolves once the token is stored, or fails with one message. Takes a new sign-in
// generation first; a cancellation or a newer sign-in stops it at its next check point.
asio::awaitable<std::expected<void, std::string>> start_desktop_auth(const AppHandle& app, AppState& state);

// What the browser half of a sign-in gives: the callback's code, the verifier it answers, and the
// backend origin the sign-in keeps to (its exchange goes there and its token is kept for it).
struct AuthorizationCode {
  std::string code;
  std::string verifier;
  std::string backend_origin;
};

// The first half: configuration, PKCE, listener, browser and the wait for the callback, as the
// sign-in of `generation`.
asio::awaitable<std::expected<AuthorizationCode, std::string>> start(const AppHandle& app, AppState& state,
                                                                     std::uint64_t generation);

// The second half: the code exchanged at the sign-in's backend origin for the access token (not
// trimmed; never blank).
asio::awaitable<std::expected<std::string, std::string>> exchange_code(api_client::DesktopApiClient& api,
                                                                       AuthorizationCode authorization);

// A status of 200 to 299 passes; otherwise the `description` string of the body's `error` object
// (as it stands, also when empty), else `fallback`.
std::expected<void, std::string> ensure_success(const api_client::DesktopApiResponse& response,
                                                std::string_view fallback);

// An http or https URL with a host, path "/" and neither query nor fragment; otherwise "The backend
// returned an invalid authentication URL.".
std::expected<url::Url, std::string> auth_origin_url(std::string_view text);

// Whether `sign_in` is on the site of `backend`: the same scheme, and the same registrable domain by
// the public suffix list; loopback hosts (localhost, 127.0.0.0/8, ::1) count as one and need the same
// port; any other IP address matches only itself.
bool same_site(const url::Url& backend, const url::Url& sign_in);

// `byte_count` bytes from the system's secure random source, base64url without padding.
std::expected<std::string, std::string> random_urlsafe(std::size_t byte_count);

// The S256 challenge of RFC 7636: base64url without padding of SHA-256 of the verifier.
std::string pkce_challenge(std::string_view verifier);

// The sign-in page: `/start` on the auth origin with client_id, return_to, state, code_challenge and
// code_challenge_method, in that order, form-urlencoded.
std::expected<url::Url, std::string> build_auth_url(std::string_view auth_origin, std::string_view return_to,
                                                    std::string_view state, std::string_view challenge);

}  // namespace desktop_auth
