// Keyboard focus inside the real app under Xvfb through WebKitWebDriver, against the local service
// with the test seed: an item created from the keyboard leaves the focus on the button that opened
// the wizard, not on the page.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import { pageOf, startSignedOutApp, stopApp } from "./signed-in-app.mjs";
import { key, pressUntil, type, until } from "./webdriver.mjs";

let fixture;
let session;
let path, focusWindow, signIn, openDatabase;

before(async () => {
  fixture = await startSignedOutApp({ name: "keyboard-focus", seed: "test", env: { TZ: "UTC", LANG: "en_US.UTF-8" } });
  ({ session } = fixture);
  ({ path, focusWindow, signIn, openDatabase } = pageOf(session));
});

after(() => stopApp(fixture));

const focusedLabel = () =>
  session.execute(
    "const e = document.activeElement; if (!e || e === document.body) return 'body'; return e.labels?.[0]?.textContent ?? e.getAttribute('aria-label') ?? e.textContent?.trim() ?? null;",
  );
const drawerShown = () => session.execute("return document.querySelector('[data-slot=drawer]') !== null;");

describe("keyboard focus in the desktop app", () => {
  test("Create item by keyboard gives the focus back to Add new item", async () => {
    await signIn();
    await openDatabase("Ada's home");
    await focusWindow();
    await session.execute("document.activeElement?.blur();");
    await pressUntil(session, "Tab", async () => (await focusedLabel()) === "Add new item", { what: "the Add new item button" });
    // The wizard's module loads on the first use; its search takes the focus once it is there.
    await key("Return");
    await until(async () => (await focusedLabel()) === "Search categories", { what: "the category search" });
    await type("Book");
    await key("Return");
    await until(async () => (await focusedLabel()) === "Search or title", { what: "the name field" });
    await type("Made by keyboard");
    await key("Return");
    await until(async () => (await focusedLabel()) === "Acquisition type", { what: "the acquisition step" });
    await key("Return");
    await until(async () => (await focusedLabel()) === "Status", { what: "the identity step" });
    await key("Return");
    await until(async () => /\/items\/\d+$/.test(await path()), { what: "the new item's page" });
    await until(async () => !(await drawerShown()), { what: "the wizard to close" });
    await until(async () => (await focusedLabel()) === "Add new item", { what: "the focus on Add new item" });
    assert.equal(await focusedLabel(), "Add new item");
  });
});
