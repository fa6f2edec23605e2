// Layout in Chromium against the local service (large seed): the bulk action bar never covers the
// pager, the brand lockup and the breadcrumb trail line up with what they head, a filter chip keeps
// its icon beside a long value, and an image tile of a file that does not decode stays in its box.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { adaOnLargeSeedForFile, signedIn } from "./items-site";

const ada = adaOnLargeSeedForFile();

const box = async (locator: Locator) => (await locator.boundingBox())!;

/** Whether the point at the middle of the element hits the element itself (nothing lies over it). */
const reachable = (locator: Locator) =>
  locator.evaluate((element) => {
    const rect = element.getBoundingClientRect();
    const hit = document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2);
    return hit !== null && (hit === element || element.contains(hit));
  });

async function openItems(page: Page, database: number, state?: object) {
  await page.goto(`/databases/${database}`);
  await page.evaluate(
    ([key, stored]) => {
      sessionStorage.clear();
      if (stored) sessionStorage.setItem(key!, stored);
    },
    [`trovena:items-state:${database}`, state ? JSON.stringify(state) : ""],
  );
  await page.goto(`/databases/${database}/items`);
}

describe("page layout", () => {
  it.each([
    [1280, 860],
    [960, 640],
  ])("at %i×%i leaves the pager clear of the bulk action bar", async (width, height) => {
    const { page } = ada.session;
    await page.setViewportSize({ width, height });
    await openItems(page, ada.archive);
    await page.getByText("Showing 1-50 of 5000").waitFor();
    await page.getByRole("checkbox", { name: "Select all visible items" }).click();
    await page.getByRole("region", { name: "Bulk actions" }).waitFor();
    await page.locator("[data-scroll-root]").evaluate((main) => main.scrollTo(0, main.scrollHeight));
    const pager = page.getByRole("navigation", { name: "Item list pages" });
    for (const control of [
      page.getByRole("combobox", { name: "Rows per page" }),
      pager.getByRole("button", { name: "1", exact: true }),
      pager.getByRole("button", { name: "Next" }),
    ]) {
      await expect.poll(() => reachable(control)).toBe(true);
    }
    await page.getByRole("region", { name: "Bulk actions" }).getByRole("button", { name: "Clear" }).click();
  });

  it.each(["light", "dark"] as const)("keeps a ticked box filled under the pointer in the %s palette", async (scheme) => {
    const palette = await signedIn(ada.site, "ada@example.test", { width: 1280, height: 860 }, scheme);
    try {
      const { page } = palette;
      await openItems(page, ada.home);
      await page.getByRole("checkbox", { name: "Select all visible items" }).click();
      // The header's box is the kit's, the rows' the light one drawn per row.
      const header = page.getByRole("checkbox", { name: "Deselect all visible items" });
      const row = page.locator("[data-item-row-id]").first().getByRole("checkbox");
      await expect.poll(() => row.isChecked()).toBe(true);
      const settledBackground = (box: Locator) =>
        box.evaluate(async (element) => {
          await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          await Promise.all(element.getAnimations().map((animation) => animation.finished));
          return getComputedStyle(element).backgroundColor;
        });
      for (const ticked of [header, row]) {
        // At rest away from both boxes and off the sidebar, which opens over the page under a pointer
        // that stays on it (700 ms; a busy machine's settling can take longer) and then covers the header's box.
        await page.mouse.move(1279, 859);
        const resting = await settledBackground(ticked);
        await ticked.hover();
        expect(await settledBackground(ticked)).toBe(resting);
      }
    } finally {
      await palette.context.close();
    }
  });

  it("keeps a filter chip's icon at its size beside a long value", async () => {
    const { page } = ada.session;
    await page.setViewportSize({ width: 960, height: 640 });
    const value = "a very long name to look for ".repeat(12).trim();
    await openItems(page, ada.home, { searchText: "", filters: [{ field: "name", operator: "contains", value }], sort: "created_at_desc", page: 1, perPage: 50, selectedFilterId: "all", viewMode: "table" });
    const chip = page.locator("[data-slot=filter-chips] [data-slot=badge]");
    await chip.waitFor();
    const icon = await box(chip.locator("svg").first());
    expect(icon.width).toBeGreaterThanOrEqual(12);
    expect((await box(chip)).x + (await box(chip)).width).toBeLessThanOrEqual(960);
  });

  it.each([
    ["ada@example.test", "Pick a database."],
    ["cleo@example.test", "Set up your first database."],
  ])("draws the lockup at the left edge of the card's content for %s", async (email, heading) => {
    const other = email === "ada@example.test" ? ada.session : await signedIn(ada.site, email);
    try {
      const { page } = other;
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.goto("/databases");
      const title = page.getByRole("heading", { name: heading });
      await title.waitFor();
      const lockup = page.getByRole("img", { name: "Trovena" });
      // Its shape is known once the drawing has loaded, which a busy machine may take a while to do.
      await expect.poll(() => lockup.evaluate((img) => (img as HTMLImageElement).complete && (img as HTMLImageElement).naturalWidth > 0)).toBe(true);
      const natural = await lockup.evaluate((img) => (img as HTMLImageElement).naturalWidth / (img as HTMLImageElement).naturalHeight);
      // The box is the drawing: as wide as its height and shape make it, starting where the heading does.
      await expect.poll(async () => Math.abs((await box(lockup)).width - (await box(lockup)).height * natural)).toBeLessThan(1.5);
      await expect.poll(async () => Math.abs((await box(lockup)).x - (await box(title)).x)).toBeLessThan(1);
    } finally {
      if (other !== ada.session) await other.context.close();
    }
  });

  it.each(["settings/locations", "settings/general", "settings/exports", "settings/members"])(
    "starts the breadcrumb trail of %s where the page's heading starts",
    async (path) => {
      const { page } = ada.session;
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.goto(`/databases/${ada.home}/${path}`);
      const trail = page.getByRole("navigation", { name: "Breadcrumb" });
      const heading = page.getByRole("heading", { level: 1 });
      await heading.waitFor();
      await trail.waitFor();
      // Read until the layout has settled; a lasting offset still fails.
      await expect.poll(async () => Math.abs((await box(trail)).x - (await box(heading)).x)).toBeLessThan(1);
    },
  );

  it("shows an image tile of a file that does not decode without a broken image, its name inside the tile", async () => {
    const { page } = ada.session;
    await page.setViewportSize({ width: 960, height: 640 });
    await openItems(page, ada.home);
    await page.getByRole("link", { name: /Lighthouse/ }).first().click();
    await page.getByRole("heading", { level: 1, name: "Lighthouse" }).waitFor();
    await page.keyboard.press("m");
    const images = page.getByRole("dialog", { name: "Edit images" });
    await images.waitFor();
    const name = `${"not-really-a-picture-".repeat(4)}scan.png`;
    const chooser = page.waitForEvent("filechooser");
    await images.getByRole("button", { name: "Choose images" }).click();
    await (await chooser).setFiles([{ name, mimeType: "image/png", buffer: Buffer.from("plain text, not a PNG\n") }]);
    const tile = images.getByRole("listitem", { name });
    await tile.getByText("No preview").waitFor();
    expect(await tile.locator("img").count()).toBe(0);
    expect(await tile.evaluate((element) => element.scrollWidth <= element.clientWidth)).toBe(true);
    await page.keyboard.press("Escape");
  });
});
