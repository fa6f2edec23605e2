// The browser sign-in in the real app, against the local service, as another local user and a
// backend that names another site's sign-in pages would meet it. The user's browser is a program
// that stays open with its address on its command line, which every local user can read; the other
// user is `nobody`, which root becomes with setpriv.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { clickOnce, findXPath, until } from "./webdriver.mjs";
import { CONTROL_HEADERS, startSignedOutApp, stopApp } from "./signed-in-app.mjs";

let fixture;
let session;
let serviceUrl;
let pidFile;

before(async () => {
  fixture = await startSignedOutApp({
    name: "sign-in",
    testControl: true,
    recordOpened: true,
    // The user's browser stays open with its address; once `browser-signs-in` exists it signs in
    // at the service as the fixture's stand-in does.
    prepareHome(home) {
      const browser = join(home, "lingering-browser");
      writeFileSync(
        browser,
        `#!/bin/sh\n[ -e "$HOME/browser-signs-in" ] && exec "$HOME/browser.cjs" "$@"\nexec </dev/null >/dev/null 2>&1\necho $$ > "$HOME/browser.pid.new"\nmv "$HOME/browser.pid.new" "$HOME/browser.pid"\nwhile :; do sleep 1; done\n`,
      );
      chmodSync(browser, 0o755);
    },
    env: (home) => ({ BROWSER: join(home, "lingering-browser") }),
  });
  ({ session, serviceUrl } = fixture);
  pidFile = join(fixture.home, "browser.pid");
});

after(() => stopApp(fixture));

const find = (xpath, what) => findXPath(session, xpath, what);
const click = (xpath, what) => clickOnce(session, find, xpath, what);
const button = (name) => `//button[normalize-space()=${JSON.stringify(name)}]`;

/** Runs a program as uid and gid 65534 without groups: its output, or null when it failed. */
function asOtherUser(...command) {
  try {
    return execFileSync("setpriv", ["--reuid=65534", "--regid=65534", "--clear-groups", ...command], { stdio: ["ignore", "pipe", "ignore"] });
  } catch {
    return null;
  }
}

const unescape = (text) => text.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");

describe("the browser sign-in", { skip: process.getuid() !== 0 && "becoming another user takes root" }, () => {
  test("another local user can read neither the browser's command line secrets nor the page behind it", async () => {
    await until(async () => (await session.execute("return location.pathname;")) === "/login", { what: "the sign-in page" });
    await click(button("Sign in with browser"), "the sign-in button");
    const pid = await until(() => existsSync(pidFile) && readFileSync(pidFile, "utf8").trim(), { what: "the browser" });
    try {
      const commandLine = asOtherUser("cat", `/proc/${pid}/cmdline`);
      assert.ok(commandLine, "the other user cannot read command lines at all");
      const args = commandLine.toString("utf8").split("\0").filter(Boolean);
      const given = args.at(-1);
      for (const arg of args) assert.doesNotMatch(arg, /state=|code_challenge|auth%2Fcallback|\/start\?/);

      assert.ok(given.startsWith("file:"), given);
      const page = fileURLToPath(given);
      assert.equal(asOtherUser("cat", page), null, "the other user read the page");
      const link = /<a href="([^"]*)"/.exec(readFileSync(page, "utf8"));
      assert.ok(link, "the page has no link");
      const signIn = new URL(unescape(link[1]));
      assert.equal(signIn.origin, serviceUrl);
      assert.equal(signIn.pathname, "/start");
      assert.match(signIn.searchParams.get("state"), /^[A-Za-z0-9_-]{22}$/);

      await click(button("Cancel"), "the cancel button");
      await find(button("Sign in with browser"), "the sign-in button again");
      await until(() => !existsSync(page), { what: "the page to go with the cancelled sign-in" });
    } finally {
      process.kill(Number(pid), "SIGTERM");
      rmSync(pidFile, { force: true });
    }
  });

  test("a backend whose sign-in pages are on another site is refused before any browser opens", async () => {
    const forced = await fetch(`${serviceUrl}/__control/next`, {
      method: "POST",
      headers: CONTROL_HEADERS,
      body: JSON.stringify({ path: "/api/v1/config", status: 200, body: { auth_origin: "https://auth.example.com/" } }),
    });
    assert.ok(forced.ok, await forced.text());
    await click(button("Sign in with browser"), "the sign-in button");
    await find(
      `//*[contains(normalize-space(), "The backend's sign-in pages must be on its own site, not https://auth.example.com.")]`,
      "the refusal",
    );
    await find(button("Sign in with browser"), "the sign-in button again");
    assert.equal(existsSync(pidFile), false, "a browser was opened");
  });

  test("the token is kept for the origin the exchange went to when another server is chosen meanwhile", async () => {
    const keyOf = (origin) => origin.replace(/[:/]/g, "_");
    const storedToken = (origin) => {
      try {
        return execFileSync("secret-tool", ["lookup", "service", "io.trovena.desktop.access-token", "account", keyOf(origin)], {
          stdio: ["ignore", "pipe", "ignore"],
        }).toString();
      } catch {
        return null;
      }
    };
    const chosenLater = "http://127.0.0.1:9";
    assert.equal(storedToken(serviceUrl), null);
    writeFileSync(join(fixture.home, "browser-signs-in"), "");
    // The service answers the exchange after three seconds; the other server is chosen while it waits.
    const delayed = await fetch(`${serviceUrl}/__control/next`, {
      method: "POST",
      headers: CONTROL_HEADERS,
      body: JSON.stringify({ path: "/api/v1/auth/exchange", method: "POST", delay_ms: 3000 }),
    });
    assert.ok(delayed.ok, await delayed.text());
    await click(button("Sign in with browser"), "the sign-in button");
    await until(() => readFileSync(fixture.opened, "utf8").includes("callback answered 200"), { what: "the browser back at the app" });
    assert.deepEqual(await session.invoke("set_backend_origin", { origin: chosenLater }), { ok: true, value: chosenLater });
    await until(() => storedToken(serviceUrl) ?? false, { what: "the token of the sign-in's origin" });
    assert.equal(storedToken(chosenLater), null, "the token was kept for the server chosen later");
  });
});
