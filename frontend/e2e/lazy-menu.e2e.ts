// A kit menu whose code loads on first use (the items page's saved views menu): the key or press that
// comes before the code must open it as the real menu would, with the same item highlighted, and
// Escape must bring the focus back to the trigger.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Route } from "playwright-core";
import { databaseId, signedIn, startItemsSite, type ItemsSite } from "./items-site";

const SLOW = 60_000;
const MENU_CODE = /\/assets\/dropdown-menu-[^/]*\.js$/;
let site: ItemsSite;
let home: number;
// One sign-in, whose cookies every case's context starts from.
const stateDir = mkdtempSync(join(tmpdir(), "trovena-lazy-menu-"));
const storage = join(stateDir, "state.json");

beforeAll(async () => {
  site = await startItemsSite({ seed: "test" });
  const { page, context } = await signedIn(site, "ada@example.test");
  home = await databaseId(page, site.api, "Ada's home");
  await context.storageState({ path: storage });
  await context.close();
}, 180_000);
afterAll(async () => {
  await site?.close();
  rmSync(stateDir, { recursive: true, force: true });
});

/** The items page, with the menu code held back until `release` when `hold` is set. */
async function itemsPage(hold: boolean): Promise<{ page: Page; release: () => Promise<void>; close: () => Promise<void> }> {
  const context = await site.browser.newContext({
    baseURL: site.base,
    viewport: { width: 1280, height: 860 },
    locale: "en-US",
    timezoneId: "UTC",
    storageState: storage,
  });
  const page = await context.newPage();
  let releaseAll: () => void = () => {};
  const released = new Promise<void>((resolve) => (releaseAll = resolve));
  if (hold) {
    await page.route(MENU_CODE, async (route: Route) => {
      await released;
      await route.continue();
    });
  }
  await page.goto(`/databases/${home}/items`);
  await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
  return {
    page,
    release: async () => {
      releaseAll();
      await page.waitForFunction(() => document.querySelector("button[aria-haspopup=menu][data-stand-in]") === null);
    },
    close: () => context.close(),
  };
}

const trigger = (page: Page) => page.getByRole("button", { name: "All items" });
const menu = (page: Page) => page.getByRole("menu");
/** The focused element: its text, and whether it is the highlighted item or the trigger. */
const focused = (page: Page) =>
  page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    return {
      text: element?.textContent?.trim() ?? "",
      role: element?.getAttribute("role") ?? element?.tagName.toLowerCase() ?? "",
      highlighted: element?.hasAttribute("data-highlighted") ?? false,
    };
  });

/** Marks the stand-in, so that its replacement by the real trigger can be awaited. */
const markStandIn = (page: Page) => trigger(page).evaluate((element) => element.setAttribute("data-stand-in", ""));

describe("a menu loaded on first use", () => {
  it("reads as a button with a menu before its code is there", async () => {
    const { page, close } = await itemsPage(true);
    const button = trigger(page);
    expect(await button.getAttribute("aria-haspopup")).toBe("menu");
    expect(await button.getAttribute("aria-expanded")).toBe("false");
    await close();
  }, SLOW);

  const keys: [string, string][] = [
    ["Enter", "All items"],
    [" ", "All items"],
    ["ArrowDown", "All items"],
    ["ArrowUp", "Save current as…"],
  ];
  // Held: the key comes before the code. At once: the key comes right after the focus, while the
  // code may be arriving (a menu opened by keyboard right after it was set up lost its highlight).
  // Hovered: the pointer has brought the real trigger before the focus and the key.
  describe.each([
    ["before its code has arrived", "held"],
    ["at once after the focus", "at once"],
    ["once the pointer has brought its code", "hovered"],
  ] as const)("%s", (_, mode) => {
    const hold = mode === "held";
    it.each(keys)("opens on %j with %s highlighted, and Escape returns the focus", async (key, highlighted) => {
      const { page, release, close } = await itemsPage(hold);
      for (let round = 0; round < (mode === "at once" ? 3 : 1); round += 1) {
        if (round > 0) {
          await page.reload();
          await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
        }
        await markStandIn(page);
        if (mode === "hovered") {
          await trigger(page).hover();
          await page.waitForFunction(() => document.querySelector("button[aria-haspopup=menu][data-stand-in]") === null);
        }
        await trigger(page).focus();
        await page.keyboard.press(key);
        if (hold) {
          expect(await menu(page).count()).toBe(0);
          await release();
        }
        await menu(page).waitFor();
        await expect.poll(() => focused(page)).toEqual({ text: highlighted, role: "menuitem", highlighted: true });
        await page.keyboard.press("Escape");
        await menu(page).waitFor({ state: "detached" });
        expect(await focused(page)).toMatchObject({ text: "All items", role: "button" });
      }
      await close();
    }, SLOW);

    it("opens on a click, and Escape returns the focus", async () => {
      const { page, release, close } = await itemsPage(hold);
      await markStandIn(page);
      await trigger(page).click();
      if (hold) await release();
      await menu(page).getByRole("menuitem", { name: "Save current as…" }).waitFor();
      await page.keyboard.press("Escape");
      await menu(page).waitFor({ state: "detached" });
      expect(await focused(page)).toMatchObject({ text: "All items", role: "button" });
      await close();
    }, SLOW);
  });
});
