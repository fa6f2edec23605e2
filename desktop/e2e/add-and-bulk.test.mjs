// Adding and bulk editing items, and the dashboard, inside the real app under Xvfb through
// WebKitWebDriver, against the local service with the large seed (its clock stopped, the app in UTC
// and US English): N and a code typed in one go, the lookup's cover on the last step, Create item; a
// bulk edit by keyboard only; Ctrl+1 with grouped figures.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { Session, until, xdotool, isolatedAppEnv } from "./webdriver.mjs";

const app = process.env.TROVENA_APP;
const SERVICE_BIN = fileURLToPath(new URL("../../local-service/bin/local-service.mjs", import.meta.url));

let session;
let home;
let service;
let serviceUrl;

// The user's browser for the host's sign-in: submits the service's form as Ada and follows the
// redirect back to the app's loopback listener.
function browserScript() {
  return `#!${process.execPath}
const url = process.argv[2];
if (!url.startsWith(${JSON.stringify(serviceUrl)} + "/start?")) process.exit(0);
(async () => {
  const page = await (await fetch(url)).text();
  const form = new URLSearchParams();
  for (const [, name, value] of page.matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g)) {
    form.set(name, value.replace(/&amp;/g, "&").replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, "<").replace(/&gt;/g, ">"));
  }
  form.set("email", "ada@example.test");
  await fetch(${JSON.stringify(serviceUrl)} + "/start", { method: "POST", body: form });
})();
`;
}

async function startService(data) {
  const args = [SERVICE_BIN, "--port", "0", "--seed", "large", "--now", "2026-12-16T10:00:00Z", "--quiet", "--data", data];
  const child = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "pipe"] });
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
  home = mkdtempSync(join(tmpdir(), "trovena-e2e-add-bulk-"));
  ({ child: service, url: serviceUrl } = await startService(join(home, "service")));
  const browser = join(home, "browser.cjs");
  writeFileSync(browser, browserScript());
  chmodSync(browser, 0o755);
  const configDir = join(home, "config", "io.trovena.desktop");
  mkdirSync(configDir, { recursive: true });
  writeFileSync(join(configDir, "config.json"), JSON.stringify({ backend_origin: serviceUrl }, null, 2));
  session = await Session.start({ app, env: isolatedAppEnv(home, { BROWSER: browser, TZ: "UTC", LANG: "en_US.UTF-8" }) });
  await until(() => session.execute("return document.readyState === 'complete' && typeof window.__TROVENA_SHELL__ === 'object';"), {
    what: "the page and its bridge",
  });
});

after(async () => {
  const pid = await session?.appPid().catch(() => undefined);
  await Promise.race([session?.stop(), new Promise((resolve) => setTimeout(resolve, 15000))]);
  if (pid) await until(() => !existsSync(`/proc/${pid}`), { what: "the app to exit", timeout: 15000 }).catch(() => {});
  if (service && service.exitCode === null) {
    const exited = new Promise((resolve) => service.once("exit", resolve));
    service.kill("SIGTERM");
    // A connection the app left open must not hold the run up.
    const stuck = setTimeout(() => service.kill("SIGKILL"), 10000);
    await exited;
    clearTimeout(stuck);
  }
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

const path = () => session.execute("return location.pathname;");
const focusedLabel = () => session.execute("return document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.getAttribute('placeholder') ?? null;");
const rowNames = () => session.execute("return [...document.querySelectorAll('[data-slot=item-name]')].map((e) => e.textContent);");
const chipTexts = () => session.execute("return [...document.querySelectorAll('[data-slot=filter-chips] [data-slot=badge]')].map((e) => e.textContent);");
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

async function click(xpath, what) {
  const element = await until(
    async () => {
      const found = await session.command("POST", "/elements", { using: "xpath", value: xpath });
      return found.length > 0 && found[0];
    },
    { what },
  );
  await session.command("POST", `/element/${Object.values(element)[0]}/click`, {});
}

async function focusWindow() {
  const pid = await session.appPid();
  const [id] = (await xdotool("search", "--onlyvisible", "--pid", pid)).split("\n").filter(Boolean);
  await xdotool("windowfocus", "--sync", id);
}

const key = (...keys) => xdotool("key", "--clearmodifiers", ...keys);
const type = (text) => xdotool("type", "--delay", "40", text);

const fieldLabel = () => session.execute("const e = document.activeElement; return e?.labels?.[0]?.textContent ?? e?.getAttribute('aria-label') ?? e?.textContent?.trim() ?? null;");
const bodyText = () => session.execute("return document.body.innerText;");

/** Presses Tab until the focus is on `label` (a field's label, a button's text). */
async function tabTo(label, what) {
  await until(async () => {
    if ((await fieldLabel()) === label) return true;
    await key("Tab");
    return false;
  }, { what, timeout: 20000, interval: 100 });
}

describe("adding and bulk editing in the desktop app", () => {
  let database;

  test("N, an ISBN typed in one go and Enter, the cover on the last step, Create item", async () => {
    await until(async () => (await path()) === "/login", { what: "the sign-in page" });
    await click("//button[normalize-space()='Sign in with browser']", "the sign-in button");
    await until(async () => (await path()) === "/databases", { what: "the database list", timeout: 30000 });
    await click("//a[contains(., \"Ada's home\")]", "Ada's database");
    await until(async () => /^\/databases\/\d+$/.test(await path()), { what: "the database shell" });
    database = await path();
    await focusWindow();
    await session.execute("document.activeElement?.blur();");
    // The wizard's module loads on the first N; press again until its search has the focus.
    await until(async () => {
      if ((await fieldLabel()) === "Search categories") return true;
      await key("n");
      return false;
    }, { what: "the category search", timeout: 30000, interval: 1000 });
    await key("ctrl+a", "BackSpace");
    await xdotool("type", "--delay", "1", "9780306406157");
    await until(async () => (await bodyText()).includes("Detected Book"), { what: "the detected code" });
    await key("Return");
    await until(async () => (await bodyText()).includes("Filled from open library."), { what: "the lookup's result", timeout: 30000 });
    await until(async () => (await fieldLabel()) === "Search or title", { what: "the name field" });
    await key("Return");
    await until(async () => (await fieldLabel()) === "Acquisition type", { what: "the acquisition step" });
    await key("Return");
    await until(async () => (await bodyText()).includes("Primary image"), { what: "the lookup's cover" });
    const cover = await session.execute("return [...document.querySelectorAll('[role=dialog] img')].some((img) => img.src.startsWith('data:image/png') && img.complete && img.naturalWidth > 0);");
    assert.equal(cover, true);
    // Enter on the last step, outside an open list, is Create item.
    await until(async () => (await fieldLabel()) === "Status", { what: "the status picker" });
    await key("Return");
    await until(async () => /\/items\/\d+$/.test(await path()), { what: "the new item's page", timeout: 30000 });
    await until(async () => (await bodyText()).includes("Signals and Noise"), { what: "the new item" });
  });

  test("bulk edits two items by keyboard alone", async () => {
    await focusWindow();
    await key("ctrl+2");
    await until(async () => (await path()) === `${database}/items`, { what: "the items page" });
    await until(async () => (await rowNames()).length === 4, { what: "the four items" });
    await session.execute("document.activeElement?.blur();");
    await key("s");
    await until(async () => (await focusedLabel()) === "Search items — press Enter to apply", { what: "the search box" });
    await key("Down");
    await until(() => session.execute("return document.activeElement?.hasAttribute('data-item-id') ?? false;"), { what: "the first row" });
    await key("x", "Down", "x");
    await until(async () => (await bodyText()).includes("2 items selected"), { what: "the bulk action bar" });
    await tabTo("Bulk edit", "the Bulk edit button");
    await key("Return");
    await until(async () => (await bodyText()).includes("2 items selected."), { what: "the bulk edit drawer" });
    await tabTo("Location", "the Location picker");
    await key("Down");
    await until(() => session.execute("return document.querySelector('[role=option]')?.textContent === 'Clear';"), { what: "the Clear option" });
    await key("Return");
    await tabTo("Add tags", "the tags to add");
    await type("desk");
    await key("Return");
    await until(() => session.execute("return document.querySelector('[aria-label=\"Remove desk\"]') !== null;"), { what: "the new tag" });
    await tabTo("Apply changes", "Apply changes");
    await key("Return");
    await until(async () => (await bodyText()).includes("Updated 2 items"), { what: "the flash notice" });
    // The selection is emptied, so the bar goes.
    await until(() => session.execute("return document.querySelector('[aria-label=\"Bulk actions\"]') === null;"), { what: "the bar to go" });
  });

  test("Ctrl+1 shows the large database's figures grouped by the locale", async () => {
    await focusWindow();
    await click("//a[contains(., 'Ada') and contains(@href, '/databases')]", "the database menu").catch(() => {});
    await session.command("POST", "/url", { url: (await session.execute("return location.origin;")) + "/databases" });
    await click("//a[contains(., \"Ada's archive\")]", "the large database");
    await until(async () => /^\/databases\/\d+$/.test(await path()), { what: "its shell" });
    await key("ctrl+2");
    await until(async () => /\/items$/.test(await path()), { what: "its items page" });
    await key("ctrl+1");
    await until(async () => /^\/databases\/\d+$/.test(await path()), { what: "the dashboard" });
    await until(async () => /5,000\s+items tracked/.test(await bodyText()), { what: "the grouped total", timeout: 30000 });
  });
});
