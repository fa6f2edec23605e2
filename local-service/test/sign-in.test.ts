import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import {
  assertErrorBody,
  call,
  DESKTOP_RETURN,
  desktopToken,
  exchange,
  pkcePair,
  signInWithForm,
  start,
  startQuery,
  webCookie,
  WEBSITE,
} from "./helpers.ts";

describe("sign-in with PKCE", () => {
  let running: RunningService;
  let clock = Date.now();
  before(async () => {
    running = await start({ now: () => clock });
  });
  after(() => running.close());

  test("GET /config names the service's own origin as the sign-in origin", async () => {
    const answer = await call(running.url, "/api/v1/config");
    assert.deepEqual(answer.json, { auth_origin: running.url });
  });

  test("a desktop code works once, with its own verifier only, and answers a bearer token", async () => {
    const wrong = await signInWithForm(running.url, "ada@example.test", "desktop");
    const refused = await exchange(running.url, wrong.code, pkcePair().verifier);
    assertErrorBody(refused, 400, "invalid_grant");
    assertErrorBody(await exchange(running.url, wrong.code, wrong.verifier), 400, "invalid_grant");

    const { code, verifier } = await signInWithForm(running.url, "ada@example.test", "desktop");
    const answer = await exchange(running.url, code, verifier);
    assert.equal(answer.status, 200, answer.text);
    assert.match(answer.json.access_token, /^[A-Za-z0-9_-]{40,}$/);
    assert.deepEqual(answer.headers.getSetCookie(), []);
    assertErrorBody(await exchange(running.url, code, verifier), 400, "invalid_grant");
  });

  test("a web code sets an HttpOnly session cookie and hands out no token", async () => {
    const { code, verifier } = await signInWithForm(running.url, "ben@example.test", "web");
    const answer = await exchange(running.url, code, verifier, WEBSITE);
    assert.equal(answer.status, 200, answer.text);
    assert.equal(answer.json.access_token, undefined);
    const [cookie] = answer.headers.getSetCookie();
    assert.match(cookie ?? "", /^trovena_session=[A-Za-z0-9_-]+; Path=\/; HttpOnly; SameSite=Lax; Max-Age=\d+$/);
  });

  test("a code that waited longer than its lifetime is refused", async () => {
    const { code, verifier } = await signInWithForm(running.url, "ada@example.test", "desktop");
    clock += running.service.options.codeLifetimeSeconds * 1000 + 1;
    assertErrorBody(await exchange(running.url, code, verifier), 400, "invalid_grant");
  });

  test("a stale bearer token sent along does not stand in the way of signing in again", async () => {
    // The desktop host attaches whatever token it still holds to /config and /auth/exchange.
    const stale = { headers: { authorization: "Bearer revoked-long-ago" } };
    assert.equal((await call(running.url, "/api/v1/config", stale)).status, 200);
    const { code, verifier } = await signInWithForm(running.url, "ada@example.test", "desktop");
    const answer = await call(running.url, "/api/v1/auth/exchange", { method: "POST", body: { properties: { code, code_verifier: verifier } }, ...stale });
    assert.equal(answer.status, 200, answer.text);
  });

  test("an exchange without code or verifier is a validation error", async () => {
    const answer = await call(running.url, "/api/v1/auth/exchange", { method: "POST", body: { properties: { code: "x" } } });
    const error = assertErrorBody(answer, 422, "validation_failed");
    assert.deepEqual(error.detail.details, ["Code verifier can't be blank."]);
  });

  const refusedStarts: [string, Record<string, string>][] = [
    ["desktop return address on localhost instead of 127.0.0.1", { return_to: "http://localhost:5123/auth/callback/abc" }],
    ["desktop return address over https", { return_to: "https://127.0.0.1:5123/auth/callback/abc" }],
    ["desktop return address without a port", { return_to: "http://127.0.0.1/auth/callback/abc" }],
    ["desktop return address on another path", { return_to: "http://127.0.0.1:5123/callback/abc" }],
    ["desktop return address with a query", { return_to: `${DESKTOP_RETURN}?x=1` }],
    ["desktop return address of a website origin", { return_to: `${WEBSITE}/auth/callback` }],
    ["web return address on an origin not configured", { client_id: "web", return_to: "http://evil.test/auth/callback" }],
    ["web return address on another path", { client_id: "web", return_to: `${WEBSITE}/elsewhere` }],
    ["web return address of a loopback listener", { client_id: "web", return_to: DESKTOP_RETURN }],
    ["the plain challenge method", { code_challenge_method: "plain" }],
    ["a challenge that is no S256 digest", { code_challenge: "short" }],
    ["no state", { state: "" }],
    ["an unknown client", { client_id: "cli" }],
  ];
  for (const [name, overrides] of refusedStarts) {
    test(`the sign-in page refuses ${name}`, async () => {
      const query = startQuery("desktop", pkcePair().challenge, overrides);
      const page = await fetch(`${running.url}/start?${query}`);
      assert.equal(page.status, 400);
      assert.match(await page.text(), /This sign-in link is not valid/);
      const form = new URLSearchParams(query);
      form.set("email", "ada@example.test");
      const posted = await fetch(`${running.url}/start`, { method: "POST", body: form, redirect: "manual" });
      assert.equal(posted.status, 400);
      assert.equal(posted.headers.get("location"), null);
    });
  }

  test("an e-mail without an account shows the form again with the reason", async () => {
    const form = startQuery("desktop", pkcePair().challenge);
    form.set("email", "nobody@example.test");
    const posted = await fetch(`${running.url}/start`, { method: "POST", body: form, redirect: "manual" });
    assert.equal(posted.status, 422);
    assert.equal(posted.headers.get("location"), null);
    assert.match(await posted.text(), /There is no account for nobody@example\.test\./);
  });

  test("the form's account buttons sign in without typing, and e-mails match regardless of case", async () => {
    for (const fields of [{ account: "ben@example.test" }, { email: " BEN@Example.test " }]) {
      const { verifier, challenge } = pkcePair();
      const form = startQuery("desktop", challenge);
      for (const [key, value] of Object.entries(fields)) form.set(key, value);
      const posted = await fetch(`${running.url}/start`, { method: "POST", body: form, redirect: "manual" });
      assert.equal(posted.status, 303);
      const code = new URL(posted.headers.get("location") as string).searchParams.get("code") as string;
      const token = (await exchange(running.url, code, verifier)).json.access_token;
      assert.equal((await call(running.url, "/api/v1/user", { token })).json.user.email, "ben@example.test");
    }
  });
});

describe("sessions", () => {
  let running: RunningService;
  before(async () => {
    running = await start();
  });
  after(() => running.close());

  test("both a bearer token and a session cookie sign requests in", async () => {
    const modes = {
      bearer: { token: await desktopToken(running.url, "ada@example.test") },
      cookie: { cookie: await webCookie(running.url, "ada@example.test"), origin: WEBSITE },
    };
    for (const [mode, credentials] of Object.entries(modes)) {
      const answer = await call(running.url, "/api/v1/user", credentials);
      assert.equal(answer.status, 200, mode);
      assert.deepEqual(answer.json, { user: { id: 1, name: "Ada Lovelace", email: "ada@example.test" } }, mode);
    }
  });

  test("an unknown bearer token is invalid_access_token; no credentials at all is not_authenticated", async () => {
    assertErrorBody(await call(running.url, "/api/v1/user", { token: "not-a-token" }), 401, "invalid_access_token");
    assertErrorBody(await call(running.url, "/api/v1/user", { headers: { authorization: "Basic YTpi" } }), 401, "invalid_access_token");
    assertErrorBody(await call(running.url, "/api/v1/user"), 401, "not_authenticated");
    assertErrorBody(await call(running.url, "/api/v1/user", { cookie: "trovena_session=stale" }), 401, "not_authenticated");
  });

  test("signing out revokes the bearer token it was sent with, and only that one", async () => {
    const token = await desktopToken(running.url, "ada@example.test");
    const other = await desktopToken(running.url, "ada@example.test");
    const answer = await call(running.url, "/api/v1/sessions/current", { method: "DELETE", token });
    assert.equal(answer.status, 204);
    assertErrorBody(await call(running.url, "/api/v1/user", { token }), 401, "invalid_access_token");
    assert.equal((await call(running.url, "/api/v1/user", { token: other })).status, 200);
    assert.equal((await call(running.url, "/api/v1/sessions/current", { method: "DELETE", token })).status, 204);
  });

  test("signing out ends the cookie session and clears the cookie", async () => {
    const cookie = await webCookie(running.url, "ben@example.test");
    const answer = await call(running.url, "/api/v1/sessions/current", { method: "DELETE", cookie, origin: WEBSITE });
    assert.equal(answer.status, 204);
    assert.match(answer.headers.getSetCookie()[0] ?? "", /^trovena_session=; .*Max-Age=0/);
    assertErrorBody(await call(running.url, "/api/v1/user", { cookie, origin: WEBSITE }), 401, "not_authenticated");
  });
});
