// The web UI inside the real app under Xvfb, through WebKitWebDriver, against the real local service:
// the browser sign-in run by the host, the backend server panel, the window appearance, the menu's
// navigation and external links.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { clickOnce, findXPath, until, xdotool } from "./webdriver.mjs";
import { startSignedOutApp, stopApp } from "./signed-in-app.mjs";

let fixture;
let session;
let home;
let opened;
let serviceUrl;

before(async () => {
  fixture = await startSignedOutApp({ name: "web", recordOpened: true });
  ({ session, home, opened, serviceUrl } = fixture);
});

after(() => stopApp(fixture));

const path = () => session.execute("return location.pathname;");

const find = (xpath, what) => findXPath(session, xpath, what);

const click = (xpath, what) => clickOnce(session, find, xpath, what);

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
    await until(async () => (await path()) === "/databases", { what: "the database list" });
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
    // From the sm breakpoint the update check's status line stands beside its button, and the dialog
    // cannot be scrolled sideways (WebKit counts its footer as wider than the popup).
    const layout = await session.execute(`const dialog = document.querySelector("[role=dialog]");
      const button = [...dialog.querySelectorAll("button")].find((b) => b.textContent.trim() === "Check for updates");
      const status = dialog.querySelector("[data-slot=update-check] [role=status]");
      const [b, s] = [button.getBoundingClientRect(), status.getBoundingClientRect()];
      const scrollable = ["auto", "scroll"].includes(getComputedStyle(dialog).overflowX);
      return { wide: innerWidth >= 640, scrollsSideways: scrollable && dialog.scrollWidth > dialog.clientWidth, besides: s.right <= b.left && s.bottom > b.top && s.top < b.bottom };`);
    assert.ok(layout.wide, "a window from the sm breakpoint");
    assert.deepEqual({ scrollsSideways: layout.scrollsSideways, besides: layout.besides }, { scrollsSideways: false, besides: true });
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
