// The items page inside the real app under Xvfb, through WebKitWebDriver, against the local service
// (its clock stopped, the app in UTC): Ctrl+2 from the menu, a search by Enter, a date filter built
// in the filter drawer by keyboard and typed into the date picker's field, and Ctrl+R keeping it all.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import { itemsPageOf, same } from "./items-page.mjs";
import { pageOf, startSignedOutApp, stopApp } from "./signed-in-app.mjs";
import { key, pressUntil, type, until } from "./webdriver.mjs";

let fixture;
let session;
// The page helpers of the running app.
let path, click, focusWindow, signIn, openDatabase, focusedLabel, rowNames, chipTexts;

before(async () => {
  fixture = await startSignedOutApp({ name: "items", now: "2025-06-15", env: { TZ: "UTC" } });
  ({ session } = fixture);
  ({ path, click, focusWindow, signIn, openDatabase } = pageOf(session));
  ({ focusedLabel, rowNames, chipTexts } = itemsPageOf(session));
});

after(() => stopApp(fixture));

describe("the items page in the desktop app", () => {
  let items;

  test("Ctrl+2 opens the items page of the open database", async () => {
    await signIn();
    const database = await openDatabase("Ada's home");
    await focusWindow();
    await key("ctrl+2");
    items = `${database}/items`;
    await until(async () => (await path()) === items, { what: "the items page" });
    await until(async () => (await rowNames()).length === 3, { what: "the three items" });
  });

  test("searches on Enter, not while typing", async () => {
    await focusWindow();
    await session.execute("document.activeElement?.blur();");
    await key("s");
    await until(async () => (await focusedLabel()) === "Search items — press Enter to apply", { what: "the search box" });
    await type("lighthouse");
    assert.equal((await rowNames()).length, 3);
    await key("Return");
    await until(async () => same(await rowNames(), ["Lighthouse"]), { what: "the one match" });
    await key("ctrl+a", "BackSpace", "Return");
    await until(async () => (await rowNames()).length === 3, { what: "every item again" });
  });

  test("builds a date filter by keyboard, typing the date into the date picker's field", async () => {
    await session.execute("document.activeElement?.blur();");
    await key("f");
    await until(() => session.execute("return document.querySelector('[role=dialog][aria-labelledby]')?.textContent.includes('Item filters') ?? false;"), {
      what: "the filter drawer",
    });
    await pressUntil(session, "n", async () => (await focusedLabel()) === "Field", {
      what: "a new row's field button",
      pressFirst: true,
    });
    // The first letter opens the picker; the rest goes to its search field once that has the focus.
    await type("c");
    await until(async () => (await focusedLabel()) === "Search fields", { what: "the field search" });
    await type("reated");
    await until(() => session.execute("return document.activeElement?.value === 'created';"), { what: "the typed search" });
    await key("Return");
    await until(async () => (await focusedLabel()) === "Field", { what: "the focus back on the field button" });
    await key("Tab", "Tab");
    await until(async () => String(await focusedLabel()).startsWith("Value"), { what: "the date picker" });
    await key("Return");
    await until(async () => (await focusedLabel()) === "Date", { what: "the calendar's date field" });
    await type("2023-11-16");
    await key("Return");
    await until(() => session.execute("return document.querySelector('[aria-label=\"Choose date\"]') === null;"), { what: "the calendar to close" });
    await key("Escape");
    await until(async () => same(await chipTexts(), ["Created is 2023-11-16"]), { what: "the chip" });
    await until(async () => same(await rowNames(), ["Lighthouse"]), { what: "the item of that day" });
  });

  test("Ctrl+R reloads into the same page state", async () => {
    await focusWindow();
    await key("ctrl+r");
    await until(async () => (await path()) === items && same(await chipTexts(), ["Created is 2023-11-16"]), { what: "the page after the reload" });
    await until(async () => same(await rowNames(), ["Lighthouse"]), { what: "the same result" });
  });
});
