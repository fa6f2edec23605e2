// Keys that a menu or a focused box must not swallow or set off, and requests that must not be sent
// again by themselves after a failure, in Chromium against the local service.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { isDark } from "./browser";
import { startSignedInSite, type SignedInSite } from "./signed-in-site";

let site: SignedInSite;
let page: Page;
let home: string;
let db: number;

const summary = (on: Page) => on.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/);
const wizard = () => page.getByRole("dialog", { name: /^Add item/ });

/** A new tab of the signed-in user, and the service requests it sends. */
async function newTab() {
  const tab = await page.context().newPage();
  const requests: Request[] = [];
  tab.on("request", (request) => {
    if (request.url().startsWith(site.api)) requests.push(request);
  });
  const count = (method: string, path: string) =>
    requests.filter((request) => request.method() === method && new URL(request.url()).pathname === `/api/v1${path}`).length;
  return { tab, count };
}

beforeAll(async () => {
  site = await startSignedInSite();
  ({ page } = await site.newPage());
  home = await site.openDatabase(page, "ada@example.test", /Ada's home/);
  db = Number(home.split("/").at(-1));
  await summary(page).waitFor();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

describe("keys", () => {
  it("switches the theme and opens the shortcuts with the account menu open, whose own keys keep working", async () => {
    await page.goto(home);
    await summary(page).waitFor();
    await page.getByRole("button", { name: "Account menu" }).click();
    const menu = page.getByRole("menu");
    await menu.getByRole("menuitem", { name: "User settings" }).waitFor();
    await page.keyboard.press("Shift+D");
    await expect.poll(() => isDark(page)).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem("trovena.theme"))).toBe("dark");
    // The menu is still open and still answers its typeahead.
    await page.keyboard.press("a");
    await expect.poll(() => menu.getByRole("menuitem", { name: "About" }).getAttribute("data-highlighted")).toBe("");
    await page.keyboard.press("Shift+L");
    await expect.poll(() => isDark(page)).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem("trovena.theme"))).toBe("light");
    await page.keyboard.press("?");
    await page.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor({ state: "detached" });
    await page.keyboard.press("Shift+S");
    await expect.poll(() => page.evaluate(() => localStorage.getItem("trovena.theme"))).toBeNull();
  });

  it("moves with Shift+1/2/3 while the account menu is open, and leaves them to an open drawer", async () => {
    await page.goto(home);
    await summary(page).waitFor();
    const menu = page.getByRole("menu");
    for (const [key, path] of [["Shift+2", "/items"], ["Shift+3", "/settings"], ["Shift+1", ""]] as const) {
      if ((await menu.count()) === 0) await page.getByRole("button", { name: "Account menu" }).click();
      await menu.getByRole("menuitem", { name: "User settings" }).waitFor();
      await page.keyboard.press(key);
      await page.waitForURL((url) => url.pathname === `${home}${path}`);
    }
    if ((await menu.count()) === 0) await page.getByRole("button", { name: "Account menu" }).click();
    await menu.getByRole("menuitem", { name: "User settings" }).click();
    await page.getByRole("dialog", { name: "User settings" }).waitFor();
    await page.locator("[data-slot=drawer] h2").first().click();
    await page.evaluate(() => {
      window.addEventListener("keydown", (event) => {
        if (event.code === "Digit2") (window as unknown as { passed?: boolean }).passed = !event.defaultPrevented;
      });
    });
    await page.keyboard.press("Shift+2");
    // The key went on through the page, untouched: the shell let it be.
    expect(await page.evaluate(() => (window as unknown as { passed?: boolean }).passed)).toBe(true);
    expect(new URL(page.url()).pathname).toBe(home);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "User settings" }).waitFor({ state: "detached" });
  });

  it("fires no shortcut on a focused checkbox", async () => {
    await page.goto(`${home}/items`);
    await page.locator("[data-item-row-id]").first().waitFor();
    // The add-item drawer's module is loaded once, so that it would show at once.
    await page.locator("body").press("n");
    await wizard().getByLabel("Search categories").waitFor();
    await page.keyboard.press("Escape");
    await wizard().waitFor({ state: "detached" });

    await page.getByRole("checkbox", { name: "Select all visible items" }).focus();
    await page.evaluate(() => {
      window.addEventListener("keydown", (event) => {
        if (event.key === "n") (window as unknown as { taken: boolean }).taken = event.defaultPrevented;
      });
    });
    await page.keyboard.press("n");
    expect(await page.evaluate(() => (window as unknown as { taken?: boolean }).taken)).toBe(false);
    expect(await wizard().count()).toBe(0);
  });

  it("applies the filter drawer with Enter in a select", async () => {
    await page.goto(`${home}/items`);
    await page.locator("[data-item-row-id]").first().waitFor();
    await page.getByRole("button", { name: "Filters" }).click();
    const drawer = page.getByRole("dialog", { name: "Item filters" });
    await drawer.getByRole("button", { name: "Add filter" }).click();
    const operator = drawer.getByRole("combobox", { name: "Operator" });
    await operator.selectOption("is_not_empty");
    await operator.focus();
    await page.keyboard.press("Enter");
    await drawer.waitFor({ state: "detached" });
    await expect.poll(() => page.locator("[data-slot=filter-chips] [data-slot=badge]").allTextContents()).toHaveLength(1);
  });
});

describe("failed requests", () => {
  it("shows a failed session check without asking again, and Try again asks", async () => {
    const { tab, count } = await newTab();
    await site.forceNext({ path: "/api/v1/user", method: "GET", status: 500 });
    await tab.goto(home);
    await tab.getByText("Couldn't verify your session").waitFor();
    await tab.waitForLoadState("networkidle");
    expect(count("GET", "/user")).toBe(1);
    await tab.getByRole("button", { name: "Try again" }).click();
    await summary(tab).waitFor();
    expect(count("GET", "/user")).toBe(2);
    await tab.close();
  });

  it("shows a returning user's failed database list without asking again", async () => {
    const { tab, count } = await newTab();
    await site.forceNext({ path: "/api/v1/databases", method: "GET", status: 500 });
    await tab.goto(home);
    await tab.getByText("Couldn't load this database").waitFor();
    await tab.waitForLoadState("networkidle");
    expect(count("GET", "/databases")).toBe(1);
    await tab.close();
  });

  it("sends each of the dashboard's failed requests once", async () => {
    const { tab, count } = await newTab();
    for (const path of ["stats", "loans/active", "tags"]) {
      await site.forceNext({ path: `/api/v1/databases/${db}/${path}`, method: "GET", status: 500 });
    }
    for (let i = 0; i < 3; i++) await site.forceNext({ path: `/api/v1/databases/${db}/items/search`, method: "POST", status: 500 });
    await tab.goto(home);
    await tab.getByRole("button", { name: "Account menu" }).waitFor();
    await tab.waitForLoadState("networkidle");
    expect([
      count("GET", `/databases/${db}/stats`),
      count("GET", `/databases/${db}/loans/active`),
      count("GET", `/databases/${db}/tags`),
      count("POST", `/databases/${db}/items/search`),
    ]).toEqual([1, 1, 1, 3]);
    await tab.close();
  });

  it("drops the user when reloading the user fails, showing the session error", async () => {
    const { tab } = await newTab();
    await tab.goto(home);
    await summary(tab).waitFor();
    await tab.getByRole("button", { name: "Account menu" }).click();
    await tab.getByRole("menuitem", { name: "User settings" }).click();
    const drawer = tab.getByRole("dialog", { name: "User settings" });
    await drawer.getByLabel("Name", { exact: true }).fill("Ada King");
    await site.forceNext({ path: "/api/v1/user", method: "GET", status: 500 });
    await drawer.getByRole("button", { name: "Save changes" }).click();
    await tab.getByText("Couldn't verify your session").waitFor();
    await tab.getByRole("button", { name: "Try again" }).click();
    await summary(tab).waitFor();
    await tab.close();
  });

  it("reads a search answer without its items as an empty page", async () => {
    const { tab } = await newTab();
    await site.forceNext({ path: `/api/v1/databases/${db}/items/search`, method: "POST", status: 200, body: {} });
    await tab.goto(`${home}/items`);
    await tab.getByText("No items yet.").waitFor();
    expect(await tab.getByText("Unexpected Application Error!").count()).toBe(0);
    await tab.close();
  });

  it("shows an item answer it cannot read as an error state inside the shell, and Try again loads it anew", async () => {
    const { tab } = await newTab();
    const found = await page.evaluate(
      async (url) => (await fetch(url, { method: "POST", credentials: "include", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ query: { text: "Espresso" } }) })).json(),
      `${site.api}/api/v1/databases/${db}/items/search`,
    );
    const id = (found as { items: { id: number }[] }).items[0]!.id;
    await site.forceNext({ path: `/api/v1/items/${id}`, method: "GET", status: 200, body: { item: { id } } });
    await tab.goto(`${home}/items/${id}`);
    await tab.getByText("Couldn't show this page").waitFor();
    expect(await tab.getByText("Unexpected Application Error!").count()).toBe(0);
    await tab.getByRole("button", { name: "Account menu" }).waitFor();
    await tab.getByRole("button", { name: "Try again" }).click();
    await tab.getByRole("heading", { level: 1, name: "Espresso machine" }).waitFor();
    await tab.close();
  });
});
