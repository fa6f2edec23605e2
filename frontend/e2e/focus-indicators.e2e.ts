// Keyboard focus indicators in Chromium against the local service, in both palettes: Tab through the
// main screens and, for every element that takes the focus, compare its surroundings focused and not
// focused. Enough pixels must change with a contrast of at least 3:1 to make a one-pixel line all
// around the element.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { strongChanges } from "./focus-contrast";
import { databaseId, signedIn, startItemsSite, type ItemsSite } from "./items-site";

let site: ItemsSite;

beforeAll(async () => {
  site = await startItemsSite({ seed: "test", now: "2025-06-15" });
}, 180_000);
afterAll(async () => {
  await site?.close();
});

const MARGIN = 6;
const MOST_TABS = 45;

interface Measured {
  element: string;
  changed: number;
  needed: number;
}

/** Tabs through the page from its start and measures the indicator of each element reached. */
async function measureFocus(page: Page): Promise<Measured[]> {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  const measured: Measured[] = [];
  const seen = new Set<string>();
  for (let tab = 0; tab < MOST_TABS; tab += 1) {
    await page.keyboard.press("Tab");
    const focused = await page.evaluateHandle(() => document.activeElement);
    const described = await focused.evaluate((element) => {
      if (!(element instanceof HTMLElement) || element === document.body) return null;
      const name = element.getAttribute("aria-label") ?? element.textContent?.trim().slice(0, 40) ?? "";
      const rect = element.getBoundingClientRect();
      return { key: `${element.tagName.toLowerCase()} "${name}" @${Math.round(rect.x)},${Math.round(rect.y)}`, rect: { x: rect.x, y: rect.y, width: rect.width, height: rect.height } };
    });
    if (!described) break;
    if (seen.has(described.key)) break;
    seen.add(described.key);
    const { rect } = described;
    const viewport = page.viewportSize()!;
    const clip = {
      x: Math.max(0, rect.x - MARGIN),
      y: Math.max(0, rect.y - MARGIN),
      width: Math.min(viewport.width, rect.x + rect.width + MARGIN) - Math.max(0, rect.x - MARGIN),
      height: Math.min(viewport.height, rect.y + rect.height + MARGIN) - Math.max(0, rect.y - MARGIN),
    };
    if (clip.width <= 0 || clip.height <= 0) continue;
    const on = await page.screenshot({ clip, animations: "disabled" });
    await focused.evaluate((element) => (element as HTMLElement).blur());
    const off = await page.screenshot({ clip, animations: "disabled" });
    await focused.evaluate((element) => (element as HTMLElement).focus());
    measured.push({ element: described.key, changed: await strongChanges(page, on, off), needed: Math.round(2 * (rect.width + rect.height)) });
  }
  return measured;
}

describe.each(["light", "dark"] as const)("focus indicators in the %s palette", (scheme) => {
  it.each([
    ["the database list", () => "/databases"],
    ["the dashboard", (db: number) => `/databases/${db}`],
    ["the items page", (db: number) => `/databases/${db}/items`],
    ["a settings list", (db: number) => `/databases/${db}/settings/locations`],
  ])("show at 3:1 or more on %s", async (_screen, path) => {
    const session = await signedIn(site, "ada@example.test", { width: 1280, height: 860 }, scheme);
    try {
      const { page } = session;
      const home = await databaseId(page, site.api, "Ada's home");
      await page.goto(path(home));
      await page.waitForLoadState("networkidle");
      const measured = await measureFocus(page);
      expect(measured.length).toBeGreaterThan(1);
      expect(measured.filter((entry) => entry.changed < entry.needed)).toEqual([]);
    } finally {
      await session.context.close();
    }
  }, 120_000);
});
