/*
 * Signs the user in through the browser and stores the resulting access token, as a chain of
 * coroutines. start_desktop_auth takes a generation number, start obtains an authorization code on
 * a loopback listener, and exchange_code trades that code for the token. The shared atomic counter
 * decides whether a sign-in is still current: once it moves on, the older sign-in ends with the
 * cancelled message at its next check. The backend origin is fixed by the first answer and travels
 * with the code, so a change of configuration midway does not redirect the exchange. Failures come
 * back as message strings in std::unexpected.
 */
#include "desktop_auth.h"

#include "config.h"

#include <support/hand_off_page.h>
#include <support/json_parse.h>
#include <support/json_reader.h>
#include <support/runtime.h>

#include <cassert>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace desktop_auth {

namespace {

constexpr std::string_view CANCELLED = "Sign-in was cancelled.";

// The answer to GET /config as the sign-in reads it.
struct ConfigResponse {
  std::string auth_origin;
};

json_reader::Result<ConfigResponse> read_json(json_reader::Value value, json_reader::Tag<ConfigResponse>) {
  json_reader::Record record(value, "struct ConfigResponse");
  ConfigResponse out;
  record.required("auth_origin", out.auth_origin);
  return record.finish(std::move(out));
}

// The answer to POST /auth/exchange; an absent or null token counts as missing.
struct ExchangeResponse {
  std::optional<std::string> access_token;
};

json_reader::Result<ExchangeResponse> read_json(json_reader::Value value,
                                                json_reader::Tag<ExchangeResponse>) {
  json_reader::Record record(value, "struct ExchangeResponse");
  ExchangeResponse out;
  // Read as optional so that a missing token is not a malformed answer: exchange_code can then
  // report it with a message of its own.
  record.optional("access_token", out.access_token);
  return record.finish(std::move(out));
}

// Tests for equality, so each increment of the counter makes the sign-ins before it stale: one
// that holds 5 is over as soon as the counter reads 6.
bool is_current(const std::atomic<std::uint64_t>& counter, std::uint64_t generation) {
  return counter.load() == generation;
}

// The wait, on a strand of its own on the runtime's io_context (not the blocking pool: a wait holds
// no thread). The listener is closed when the wait ends, and the counter is held here meanwhile.
asio::awaitable<std::expected<CallbackParams, std::string>> wait_on_own_strand(
    Socket listener, std::string callback_path, std::string expected_state,
    std::shared_ptr<const std::atomic<std::uint64_t>> counter, std::uint64_t generation) {
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
  auto wait = wait_for_callback(std::move(listener), std::move(callback_path), std::move(expected_state),
                                *counter, generation);
  try {
    // With use_awaitable, an exception that leaves the spawned wait is rethrown here. The handler
    // turns it into an ordinary failure, so callers need to deal with the expected alone.
    co_return co_await asio::co_spawn(strand, std::move(wait), asio::use_awaitable);
  } catch (const std::exception& e) {
    co_return std::unexpected("The sign-in listener stopped unexpectedly: " + std::string(e.what()));
  }
}

// The origin a gateway answer came from (its request URL's), normalised.
std::expected<std::string, std::string> origin_of(const api_client::DesktopApiResponse& response) {
  auto url = url::parse(response.url);
  if (!url) return std::unexpected("the request URL does not parse: " + url.error());
  // Going through the same rule as a typed entry gives the origin the same spelling as a
  // configured one, including the change from the frontend dev port to the backend port.
  return config::normalize_origin(url->origin());
}

}  // namespace

std::expected<void, std::string> ensure_success(const api_client::DesktopApiResponse& response,
                                                std::string_view fallback) {
  if (response.status >= 200 && response.status <= 299) return {};
  // A body that is not JSON is no failure of its own; it falls through to the fallback message.
  const auto body = json_parse::parse(response.body);
  if (body && body->is_object()) {
    const auto error = body->find("error");
    if (error != body->end() && error->is_object()) {
      const auto description = error->find("description");
      // The type is tested before get, which throws on a mismatch.
      // {"error":{"description":"Expired"}} yields "Expired", while {"error":"Expired"} yields the
      // fallback.
      if (description != error->end() && description->is_string()) {
        return std::unexpected(description->get<std::string>());
      }
    }
  }
  return std::unexpected(std::string(fallback));
}

asio::awaitable<std::expected<AuthorizationCode, std::string>> start(const AppHandle& app, AppState& state,
                                                                     std::uint64_t generation) {
  assert(state.api && app.open_url && "the setup hook fills the state and the handle before any command");
  // These copies share ownership, so the client and the counter stay alive across every suspension
  // below. `state` is not used after the first co_await, but `app` is, and must outlive this
  // coroutine.
  const std::shared_ptr<api_client::DesktopApiClient> api = state.api;
  const std::shared_ptr<const std::atomic<std::uint64_t>> counter = state.auth_generation;

  // No origin is named in this request; the one that answered is read from the response further
  // down.
  api_client::DesktopApiRequest config_request{
      .method = "GET", .path = "/config", .body = {}, .backend_origin = {}};
  auto response = co_await api->send(std::move(config_request));
  if (!response) co_return std::unexpected(std::move(response.error()));
  if (auto ok = ensure_success(*response, "Could not load authentication configuration."); !ok) {
    co_return std::unexpected(std::move(ok.error()));
  }
  auto config = json_reader::from_text<ConfigResponse>(response->body);
  if (!config)
    co_return std::unexpected(std::string("The backend returned invalid authentication configuration."));
  auto auth_origin = auth_origin_url(config->auth_origin);
  if (!auth_origin) co_return std::unexpected(std::move(auth_origin.error()));
  // The sign-in keeps to the backend it asked: its exchange goes there and its token is kept for it,
  // whatever origin is configured by then.
  auto backend_origin = origin_of(*response);
  if (!backend_origin) co_return std::unexpected(std::move(backend_origin.error()));
  const auto backend = url::parse(*backend_origin);
  // Tested before the verifier, the listener and the page exist, so a backend that names a foreign
  // site fails without anything being opened.
  if (!backend || !same_site(*backend, *auth_origin)) {
    co_return std::unexpected("The backend's sign-in pages must be on its own site, not " +
                              auth_origin->origin() + ".");
  }

  // The configuration request may have taken a while; a sign-in that was replaced meanwhile stops
  // here, before it takes a port or opens a browser.
  if (!is_current(*counter, generation)) co_return std::unexpected(std::string(CANCELLED));

  // 32 random bytes become 43 base64url characters, the shortest verifier that RFC 7636 allows. It
  // stays in this process until the exchange; the sign-in URL carries just the challenge derived
  // from it.
  auto verifier = random_urlsafe(32);
  if (!verifier) co_return std::unexpected(std::move(verifier.error()));
  const std::string challenge = pkce_challenge(*verifier);
  auto expected_state = random_urlsafe(16);
  if (!expected_state) co_return std::unexpected(std::move(expected_state.error()));
  // The nonce becomes part of the callback path, so a request to the port that does not know the
  // path gets the not-found page.
  auto nonce = random_urlsafe(24);
  if (!nonce) co_return std::unexpected(std::move(nonce.error()));

  // Opened before the sign-in URL is built, because the return address must contain the port the
  // listener was given.
  auto listener = open_callback_listener();
  if (!listener) co_return std::unexpected(std::move(listener.error()));
  std::string callback_path = "/auth/callback/" + *nonce;
  const std::string return_to = "http://127.0.0.1:" + std::to_string(listener->port) + callback_path;

  auto sign_in_url = build_auth_url(config->auth_origin, return_to, *expected_state, challenge);
  if (!sign_in_url) co_return std::unexpected(std::move(sign_in_url.error()));
  // A command line is readable by every local user: the browser is given a page only this user can
  // read, which forwards it to the sign-in URL. The page goes when the sign-in's first half ends.
  auto page = hand_off::ForwardingPage::write(sign_in_url->href());
  if (!page) co_return std::unexpected("Could not open the sign-in page: " + page.error());
  // The opener waits for each way's verdict: on the blocking pool.
  // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
  const std::string url = page->url();
  // Capturing by reference works because this coroutine's frame holds `url` and stays suspended
  // until run_blocking has finished with the lambda.
  auto open = [&app, &url] { return app.open_url(url); };
  auto opened = co_await runtime::run_blocking(std::move(open));
  if (!opened) {
    co_return std::unexpected("Could not open the sign-in page: " + opened.error());
  }

  // The path and the state can be moved away here: the return address and the sign-in URL, which
  // needed them, are already built. The wait gets the generation so that it can tell when it has
  // become stale.
  auto callback = co_await wait_on_own_strand(std::move(listener->socket), std::move(callback_path),
                                              std::move(*expected_state), counter, generation);
  if (!callback) co_return std::unexpected(std::move(callback.error()));
  // The callback's state is dropped, since it was compared with the expected one when the request
  // was answered.
  co_return AuthorizationCode{.code = std::move(callback->code),
                              .verifier = std::move(*verifier),
                              .backend_origin = std::move(*backend_origin)};
}

asio::awaitable<std::expected<std::string, std::string>> exchange_code(api_client::DesktopApiClient& api,
                                                                       AuthorizationCode authorization) {
  // Taken out first because it is passed beside the request, as the second argument of send, and
  // not in the JSON body.
  std::string backend_origin = std::move(authorization.backend_origin);
  nlohmann::json properties = nlohmann::json::object();
  properties["code"] = std::move(authorization.code);
  properties["code_verifier"] = std::move(authorization.verifier);
  nlohmann::json body = nlohmann::json::object();
  // The body nests both values: {"properties":{"code":"...","code_verifier":"..."}}.
  body["properties"] = std::move(properties);

  api_client::DesktopApiRequest exchange_request{
      .method = "POST", .path = "/auth/exchange", .body = std::move(body), .backend_origin = {}};
  auto response = co_await api.send(std::move(exchange_request), std::move(backend_origin));
  if (!response) co_return std::unexpected(std::move(response.error()));
  if (auto ok = ensure_success(*response, "Could not finish signing you in."); !ok) {
    co_return std::unexpected(std::move(ok.error()));
  }
  auto exchanged = json_reader::from_text<ExchangeResponse>(response->body);
  if (!exchanged) co_return std::unexpected(std::string("The backend returned an invalid sign-in response."));
  // The trimmed view serves just to detect a blank token; a token of spaces alone is refused like
  // a missing one.
  if (!exchanged->access_token || config::trim_white_space(*exchanged->access_token).empty()) {
    co_return std::unexpected(std::string("The backend did not return a desktop access token."));
  }
  co_return std::move(*exchanged->access_token);
}

asio::awaitable<std::expected<void, std::string>> start_desktop_auth(const AppHandle& app, AppState& state) {
  const std::shared_ptr<api_client::DesktopApiClient> api = state.api;
  const std::shared_ptr<std::atomic<std::uint64_t>> counter = state.auth_generation;
  // fetch_add returns the old value, hence the + 1: a counter at 4 becomes 5 and this sign-in is
  // generation 5. Being one atomic step, it gives two simultaneous sign-ins different numbers, and
  // the later one wins.
  const std::uint64_t generation = counter->fetch_add(1) + 1;

  auto authorization = co_await start(app, state, generation);
  if (!authorization) co_return std::unexpected(std::move(authorization.error()));
  // Catches a cancellation that came in after the callback was accepted, before the code is spent
  // on an exchange.
  if (!is_current(*counter, generation)) co_return std::unexpected(std::string(CANCELLED));
  // Copied before `authorization` is moved into the exchange; the token has to be stored under
  // this origin afterwards.
  std::string backend_origin = authorization->backend_origin;
  auto token = co_await exchange_code(*api, std::move(*authorization));
  if (!token) co_return std::unexpected(std::move(token.error()));
  co_return co_await api->store_access_token_for(std::move(backend_origin), std::move(*token));
}

}  // namespace desktop_auth
