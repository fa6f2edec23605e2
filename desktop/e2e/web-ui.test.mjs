// The web UI inside the real app under Xvfb, through WebKitWebDriver, against the real local service:
// the browser sign-in run by the host, the backend server panel, the window appearance, the menu's
// navigation and external links.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { Session, until, xdotool, isolatedAppEnv } from "./webdriver.mjs";

const app = process.env.TROVENA_APP;
const SERVICE_BIN = fileURLToPath(new URL("../../local-service/bin/local-service.mjs", import.meta.url));

let session;
let home;
let opened;
let service;
let serviceUrl;

// The user's browser: records every address it is asked to open, and for the service's sign-in page
// does what the user would: submits the form (its hidden fields and an e-mail) and follows the
// redirect back to the app's loopback listener.
function browserScript() {
  return `#!${process.execPath}
const { appendFileSync } = require("node:fs");
const url = process.argv[2];
appendFileSync(${JSON.stringify(opened)}, url + "\\n");
if (!url.startsWith(${JSON.stringify(serviceUrl)} + "/start?")) process.exit(0);
(async () => {
  const page = await (await fetch(url)).text();
  const form = new URLSearchParams();
  for (const [, name, value] of page.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g)) {
    form.set(name, value.replace(/&amp;/g, "&").replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, "<").replace(/&gt;/g, ">"));
  }
  form.set("email", "ada@example.test");
  const back = await fetch(${JSON.stringify(serviceUrl)} + "/start", { method: "POST", body: form });
  appendFileSync(${JSON.stringify(opened)}, "callback answered " + back.status + "\\n");
})();
`;
}

async function startService(data) {
  const child = spawn(process.execPath, [SERVICE_BIN, "--port", "0", "--seed", "test", "--quiet", "--data", data], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`local-service did not start: ${output}`)), 30000);
    const onData = (chunk) => {
      output += chunk;
      const ready = /local-service: listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (ready) {
        clearTimeout(timer);
        resolve(ready[1]);
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", onData);
    child.once("exit", (code) => reject(new Error(`local-service exited with ${code}: ${output}`)));
  });
  return { child, url };
}

before(async () => {
  assert.ok(app && existsSync(app), "TROVENA_APP names the built app");
  assert.ok(process.env.DISPLAY, "an X display (scripts/with-test-services provides one)");
  home = mkdtempSync(join(tmpdir(), "trovena-e2e-web-"));
  opened = join(home, "opened.txt");
  ({ child: service, url: serviceUrl } = await startService(join(home, "service")));

  const browser = join(home, "browser.cjs");
  writeFileSync(browser, browserScript());
  chmodSync(browser, 0o755);
  const configDir = join(home, "config", "io.trovena.desktop");
  mkdirSync(configDir, { recursive: true });
  writeFileSync(join(configDir, "config.json"), JSON.stringify({ backend_origin: serviceUrl }, null, 2));

  const env = isolatedAppEnv(home, { BROWSER: browser });
  session = await Session.start({ app, env });
  await until(() => session.execute("return document.readyState === 'complete' && typeof window.__TROVENA_SHELL__ === 'object';"), {
    what: "the page and its bridge",
  });
});

after(async () => {
  // The app and its web processes write their caches into `home` until they are gone.
  const pid = await session?.appPid().catch(() => undefined);
  await session?.stop();
  if (pid) await until(() => !existsSync(`/proc/${pid}`), { what: "the app to exit", timeout: 15000 }).catch(() => {});
  if (service && service.exitCode === null) {
    const exited = new Promise((resolve) => service.once("exit", resolve));
    service.kill("SIGTERM");
    await exited;
  }
  // The web view's processes may still be writing their caches for a moment after the session ended.
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

const path = () => session.execute("return location.pathname;");

/** The first element matching the XPath, once there is one. */
async function find(xpath, what = xpath) {
  return until(
    async () => {
      const found = await session.command("POST", "/elements", { using: "xpath", value: xpath });
      return found.length > 0 && found[0];
    },
    { what },
  );
}

async function click(xpath, what) {
  const element = await find(xpath, what);
  await session.command("POST", `/element/${Object.values(element)[0]}/click`, {});
}

const button = (name) => `//button[normalize-space()=${JSON.stringify(name)}]`;
const menuItem = (name) => `//*[@role='menuitem' and normalize-space()=${JSON.stringify(name)}]`;

async function servedCalls(name) {
  const served = await session.invoke("shell:served_calls", {});
  assert.equal(served.ok, true);
  return served.value.filter((call) => call.name === name).map((call) => call.args);
}

async function focusWindow() {
  const pid = await session.appPid();
  const [id] = (await xdotool("search", "--onlyvisible", "--pid", pid)).split("\n").filter(Boolean);
  await xdotool("windowfocus", "--sync", id);
  return id;
}

describe("the web UI in the desktop app", () => {
  let database;

  test("signs in through the host's browser sign-in and lists the user's databases", async () => {
    await until(async () => (await path()) === "/login", { what: "the sign-in page" });
    await click(button("Sign in with browser"));
    await find(button("Waiting for browser…"), "the waiting state");
    await until(async () => (await path()) === "/databases", { what: "the database list", timeout: 30000 });
    const lines = readFileSync(opened, "utf8").split("\n");
    assert.match(lines[0], new RegExp(`^${serviceUrl}/start\\?client_id=desktop&`));
    assert.ok(lines.includes("callback answered 200"), lines.join("\n"));
    await click("//a[contains(., \"Ada's home\")]", "Ada's database");
    await until(async () => /^\/databases\/\d+$/.test(await path()) && (await path()), { what: "the database shell" });
    database = await path();
  });

  test("Ctrl+2 of the menu opens the items page of the open database", async () => {
    await focusWindow();
    await xdotool("key", "--clearmodifiers", "ctrl+2");
    await until(async () => (await path()) === `${database}/items`, { what: "the items page" });
  });

  test("Shift+D has the window take the dark theme and the dark background", async () => {
    await focusWindow();
    await session.execute("document.activeElement?.blur();");
    await xdotool("key", "--clearmodifiers", "shift+d");
    await until(() => session.execute("return document.documentElement.classList.contains('dark');"), { what: "the dark palette" });
    await until(async () => (await servedCalls("shell:window_set_theme")).some((args) => args.theme === "dark"), { what: "the dark window theme" });
    assert.ok((await servedCalls("shell:window_set_background_color")).some((args) => args.color === "#15171f"));
    assert.equal(await session.execute("return document.documentElement.getAttribute('data-desktop-runtime');"), "true");
  });

  test("an external https link of the About dialog goes to the URL opener, not into the web view", async () => {
    await click("//button[@aria-label='Account menu']", "the account menu");
    await click(menuItem("About"));
    const link = await find("//a[normalize-space()='Help & support']", "the help link");
    const href = await session.command("GET", `/element/${Object.values(link)[0]}/attribute/href`);
    assert.match(href, /^https:\/\//);
    await session.command("POST", `/element/${Object.values(link)[0]}/click`, {});
    await until(() => readFileSync(opened, "utf8").split("\n").includes(href), { what: "the browser to get the link" });
    assert.deepEqual((await servedCalls("shell:open_url")).at(-1), { url: href });
    // Handed over by the page once; the shell's own link interception left it alone.
    assert.equal(readFileSync(opened, "utf8").split("\n").filter((line) => line === href).length, 1);
    assert.equal(await path(), `${database}/items`);
    assert.match(await session.command("GET", "/url"), /^trovena:\/\/localhost\//);
    await click("//*[@data-slot='dialog-footer']//button[normalize-space()='Close']", "the dialog's Close button");
    await until(async () => (await session.command("POST", "/elements", { using: "css selector", value: "[role=dialog]" })).length === 0, {
      what: "the dialog to close",
    });
  });

  test("saving the backend server http://localhost:3810 stores http://localhost:3800 and flashes it", async () => {
    await click("//button[@aria-label='Account menu']", "the account menu");
    await click(menuItem("User settings"));
    // Settled once the drawer has slid in: its right edge at the window's.
    await until(
      () =>
        session.execute(`const panel = document.querySelector("[data-slot=drawer-panel]");
          return panel !== null && Math.abs(panel.getBoundingClientRect().right - innerWidth) < 1;`),
      { what: "the drawer to slide in" },
    );
    const field = await find("//input[@id='desktop-backend-origin']", "the backend URL field");
    const id = Object.values(field)[0];
    await until(async () => (await session.command("GET", `/element/${id}/property/value`)) === serviceUrl, { what: "the stored origin" });
    await session.command("POST", `/element/${id}/clear`, {});
    await session.command("POST", `/element/${id}/value`, { text: "http://localhost:3810" });
    await click(button("Save"));
    await find("//*[@data-slot='flash-toast' and contains(., 'Saved backend server') and contains(., 'http://localhost:3800')]", "the flash");
    assert.deepEqual(await session.invoke("get_backend_origin", {}), { ok: true, value: "http://localhost:3800" });
    const config = JSON.parse(readFileSync(join(home, "config", "io.trovena.desktop", "config.json"), "utf8"));
    assert.equal(config.backend_origin, "http://localhost:3800");
    // The session belonged to the old server: the window is back at the sign-in page.
    await until(async () => (await path()) === "/login", { what: "the sign-in page" });
  });
});
