// Adding and bulk editing items, and the dashboard, inside the real app under Xvfb through
// WebKitWebDriver, against the local service with the large seed (its clock stopped, the app in UTC
// and US English): N and a code typed in one go, the lookup's cover on the last step, Create item; a
// bulk edit by keyboard only; Ctrl+1 with grouped figures.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { itemsPageOf, same } from "./items-page.mjs";
import { pageOf, startSignedOutApp, stopApp } from "./signed-in-app.mjs";
import { key, pressUntil, type, until, xdotool } from "./webdriver.mjs";

let fixture;
let session;
// The page helpers of the running app.
let path, click, focusWindow, signIn, openDatabase, focusedLabel, rowNames, chipTexts;

before(async () => {
  fixture = await startSignedOutApp({ name: "add-bulk", seed: "large", now: "2026-12-16T10:00:00Z", env: { TZ: "UTC", LANG: "en_US.UTF-8" } });
  ({ session } = fixture);
  ({ path, click, focusWindow, signIn, openDatabase } = pageOf(session));
  ({ focusedLabel, rowNames, chipTexts } = itemsPageOf(session));
});

after(() => stopApp(fixture));

const fieldLabel = () => session.execute("const e = document.activeElement; return e?.labels?.[0]?.textContent ?? e?.getAttribute('aria-label') ?? e?.textContent?.trim() ?? null;");
const bodyText = () => session.execute("return document.body.innerText;");

/** Presses Tab until the focus is on `label` (a field's label, a button's text). */
async function tabTo(label, what) {
  await pressUntil(session, "Tab", async () => (await fieldLabel()) === label, { what });
}

describe("adding and bulk editing in the desktop app", () => {
  let database;

  test("N, an ISBN typed in one go and Enter, the cover on the last step, Create item", async () => {
    await signIn();
    database = await openDatabase("Ada's home");
    await focusWindow();
    await session.execute("document.activeElement?.blur();");
    // The wizard's module loads on the first N; press again until its search has the focus.
    await until(async () => {
      if ((await fieldLabel()) === "Search categories") return true;
      await key("n");
      return false;
    }, { what: "the category search", interval: 1000 });
    await key("ctrl+a", "BackSpace");
    await xdotool("type", "--delay", "1", "9780306406157");
    await until(async () => (await bodyText()).includes("Detected Book"), { what: "the detected code" });
    await key("Return");
    await until(async () => (await bodyText()).includes("Filled from open library."), { what: "the lookup's result" });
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
    await until(async () => /\/items\/\d+$/.test(await path()), { what: "the new item's page" });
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
    await session.command("POST", "/url", { url: (await session.execute("return location.origin;")) + "/databases" });
    await click("//a[contains(., \"Ada's archive\")]", "the large database");
    await until(async () => /^\/databases\/\d+$/.test(await path()), { what: "its shell" });
    await key("ctrl+2");
    await until(async () => /\/items$/.test(await path()), { what: "its items page" });
    await key("ctrl+1");
    await until(async () => /^\/databases\/\d+$/.test(await path()), { what: "the dashboard" });
    await until(async () => /5,000\s+items tracked/.test(await bodyText()), { what: "the grouped total" });
  });

  test("a start at / draws the last database's dashboard, each of its first requests sent once through the host", async () => {
    const id = Number((await path()).split("/").pop());
    const log = join(fixture.home, "state", "io.trovena.desktop", "logs", "desktop.log");
    const before = readFileSync(log, "utf8").length;
    await session.command("POST", "/url", { url: (await session.execute("return location.origin;")) + "/" });
    await until(async () => (await path()) === `/databases/${id}` && /5,000\s+items tracked/.test(await bodyText()), { what: "the dashboard" });
    // The entry document sent them through the bridge and the web UI took its answers over.
    const decided = await session.executeAsync("const done = arguments[0]; Promise.resolve(window.__TROVENA_EARLY_DASHBOARD__).then(done, () => done('failed'));");
    assert.equal(decided, id);
    assert.equal(await session.execute("return window.__TROVENA_EARLY_DESKTOP__ === undefined;"), true);
    const sent = {};
    for (const [, requested] of readFileSync(log, "utf8").slice(before).matchAll(/\[trace id=\d+ (\S+)\] enter/g)) sent[requested] = (sent[requested] ?? 0) + 1;
    const dashboard = `/databases/${id}`;
    const firstScreen = ["/user", "/databases", `${dashboard}/items/search`, `${dashboard}/stats`, `${dashboard}/loans/active`, `${dashboard}/tags`];
    assert.deepEqual(
      firstScreen.map((requested) => [requested, sent[requested]]),
      firstScreen.map((requested) => [requested, requested.endsWith("/items/search") ? 3 : 1]),
    );
  });
});
