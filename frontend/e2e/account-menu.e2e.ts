// The account menu's code arrives after the shell's first screen: whatever the user did to the
// trigger before that must still open the menu once it is there.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Route } from "playwright-core";
import { startSignedInSite, type SignedInSite } from "./signed-in-site";

let site: SignedInSite;
let home: string;
const stateDir = mkdtempSync(join(tmpdir(), "trovena-account-menu-"));
const storage = () => join(stateDir, "state.json");

beforeAll(async () => {
  site = await startSignedInSite();
  const { page, context } = await site.newPage();
  home = await site.openDatabase(page, "ada@example.test", /Ada's home/);
  await context.storageState({ path: storage() });
  await context.close();
});

afterAll(async () => {
  await site?.close();
  rmSync(stateDir, { recursive: true, force: true });
});

/** A signed-in page on the database whose account menu chunk is held until `release` is called. */
async function pageWithHeldMenu(): Promise<{ page: Page; release: () => Promise<void>; close: () => Promise<void> }> {
  const context = await site.browser.newContext({ baseURL: site.base, viewport: { width: 1280, height: 860 }, storageState: storage() });
  const page = await context.newPage();
  const held: Route[] = [];
  let requested!: () => void;
  const asked = new Promise<void>((resolve) => (requested = resolve));
  let releaseAll: (() => void) | null = null;
  const released = new Promise<void>((resolve) => (releaseAll = resolve));
  await page.route(/\/assets\/account-menu-popup-[^/]*\.js$/, async (route) => {
    held.push(route);
    requested();
    await released;
    await route.continue();
  });
  await page.goto(home);
  await page.getByRole("button", { name: "Account menu" }).waitFor();
  await asked;
  return {
    page,
    release: async () => {
      const arrived = page.waitForResponse(/\/assets\/account-menu-popup-[^/]*\.js$/);
      releaseAll!();
      await arrived;
    },
    close: () => context.close(),
  };
}

const menu = (page: Page) => page.getByRole("menu");
/** Two frames later: whatever the opening set off has run. */
const settled = (page: Page) =>
  page.evaluate(() => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 50)))));

describe("the account menu before its code has arrived", () => {
  it.each([
    ["a click", (page: Page) => page.getByRole("button", { name: "Account menu" }).click()],
    ["Enter", async (page: Page) => {
      await page.getByRole("button", { name: "Account menu" }).focus();
      await page.keyboard.press("Enter");
    }],
    ["Space", async (page: Page) => {
      await page.getByRole("button", { name: "Account menu" }).focus();
      await page.keyboard.press(" ");
    }],
  ])("opens once the code is there after %s", async (_, press) => {
    const { page, release, close } = await pageWithHeldMenu();
    await press(page);
    expect(await menu(page).count()).toBe(0);
    await release();
    await menu(page).getByRole("menuitem", { name: "User settings" }).waitFor();
    // Opened once: it stays open, and the keys reach it.
    await settled(page);
    expect(await menu(page).count()).toBe(1);
    expect(await page.evaluate(() => document.activeElement?.closest("[role=menu]") != null)).toBe(true);
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });
    await close();
  });

  it("keeps the focus on the trigger when the real one takes its place, so Enter then opens it", async () => {
    const { page, release, close } = await pageWithHeldMenu();
    const trigger = page.getByRole("button", { name: "Account menu" });
    await trigger.evaluate((el) => el.setAttribute("data-stand-in", ""));
    await trigger.focus();
    await release();
    await page.locator("button[aria-label='Account menu']:not([data-stand-in])").waitFor();
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Account menu");
    expect(await menu(page).count()).toBe(0);
    await page.keyboard.press("Enter");
    await menu(page).getByRole("menuitem", { name: "User settings" }).waitFor();
    await close();
  });

  it("opens when the code arrives between pressing and releasing the button", async () => {
    const { page, release, close } = await pageWithHeldMenu();
    const trigger = page.getByRole("button", { name: "Account menu" });
    await trigger.evaluate((el) => el.setAttribute("data-stand-in", ""));
    const box = (await trigger.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await release();
    // The real trigger has taken the stand-in's place under the pressed button.
    await page.locator("button[aria-label='Account menu']:not([data-stand-in])").waitFor();
    await page.mouse.up();
    await menu(page).getByRole("menuitem", { name: "User settings" }).waitFor();
    await settled(page);
    expect(await menu(page).count()).toBe(1);
    await close();
  });
});

describe("the account menu when its code failed to arrive", () => {
  it("loads it again on the click and opens", async () => {
    const context = await site.browser.newContext({ baseURL: site.base, viewport: { width: 1280, height: 860 }, storageState: storage() });
    const page = await context.newPage();
    let failed = false;
    const firstTry = new Promise<void>((resolve) => {
      void page.route(/\/assets\/account-menu-popup-[^/]*\.js$/, async (route) => {
        if (failed) return route.continue();
        failed = true;
        await route.abort("connectionreset");
        resolve();
      });
    });
    await page.goto(home);
    await firstTry;
    await page.getByRole("button", { name: "Account menu" }).click();
    await menu(page).getByRole("menuitem", { name: "User settings" }).waitFor();
    await context.close();
  });
});
