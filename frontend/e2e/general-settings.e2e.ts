// The settings hub and the general settings on the website against the real local service: the
// live tag preview, a rename seen across the app at once, a number field refusing what is not a
// whole number, and a deletion that Back does not undo.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startSignedInSite, type SignedInSite } from "./signed-in-site";
import { flashShown } from "./flash";

let site: SignedInSite;
let page: Page;
let workshop: string;

const drawer = () => page.locator("[data-slot=drawer]");

beforeAll(async () => {
  site = await startSignedInSite();
  ({ page } = await site.newPage());
  workshop = await site.openDatabase(page, "ben@example.test", /Ben's workshop/);
});

afterAll(async () => {
  await site?.close();
});

describe("database settings on the website", () => {
  it("leads from the hub to the general settings", async () => {
    await page.goto(`${workshop}/settings`);
    await page.getByRole("region", { name: "Item metadata" }).getByRole("link").first().waitFor();
    expect(await page.getByRole("region", { name: "Database" }).getByRole("link").count()).toBe(3);
    expect(await page.getByRole("region", { name: "Item metadata" }).getByRole("link").count()).toBe(10);
    await page.getByRole("link", { name: /General/ }).click();
    await page.getByRole("heading", { name: "General Settings" }).waitFor();
    expect(await page.getByTestId("next-item-tag").textContent()).toBe("WS-002");
  });

  it("keeps the focus in a field the user moved to right after opening, while the drawer still slides in", async () => {
    await page.getByRole("button", { name: "Edit settings" }).click();
    // The first field has the focus from the first frame; Tab at once, as a quick user does.
    await page.waitForFunction(() => document.activeElement?.id === "database-name", null, { polling: "raf" });
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("item-number-prefix");
    // Slow enough to straddle the drawer's second, delayed try at focusing its first field.
    await page.keyboard.type("ZZ", { delay: 150 });
    // Tab selects the field's text, so the keys replace it.
    expect(await page.getByLabel("Prefix").inputValue()).toBe("ZZ");
    expect(await page.getByLabel("Database name").inputValue()).toBe("Ben's workshop");
    expect(await page.evaluate(() => document.activeElement?.id)).toBe("item-number-prefix");
    await page.keyboard.press("Escape");
    await drawer().waitFor({ state: "detached" });
  });

  it("previews the tag while typing, refuses 1e3 and keeps the drawer open", async () => {
    await page.getByRole("button", { name: "Edit settings" }).click();
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("database-name");
    await page.getByLabel("Prefix").fill("AC-");
    await page.getByLabel("Digits").fill("4");
    await page.getByLabel("Next item number").fill("42");
    expect(await page.getByTestId("item-tag-preview").textContent()).toBe("AC-0042");
    await page.getByLabel("First item number").fill("1e3");
    await page.getByRole("button", { name: "Save changes" }).click();
    await drawer().getByText("First number, next number and digits must all be positive numbers.").waitFor();
    await page.getByLabel("First item number").fill("1");
  });

  it("saves a new name that the shell and the title show at once", async () => {
    const name = page.getByLabel("Database name");
    await name.fill("  Bench and bits ");
    await page.getByRole("button", { name: "Save changes" }).click();
    await flashShown(page, ["Saved database settings"]);
    await drawer().waitFor({ state: "detached" });
    await page.getByRole("banner").getByText("Bench and bits").first().waitFor();
    expect(await page.title()).toBe("General · Bench and bits · Trovena");
    await expect.poll(() => page.getByTestId("next-item-tag").textContent()).toBe("AC-0042");
    await page.reload();
    await page.getByRole("heading", { name: "General Settings" }).waitFor();
    expect(await page.getByTestId("next-item-tag").textContent()).toBe("AC-0042");
  });

  it("shows a long tag whole in the preview and on the page, at every width", async () => {
    const tag = "VERYLONGPREFIX-2024-00000000123456789012";
    // Neither cut nor clipped: the box holds all of its text.
    const shownWhole = (testId: string) =>
      page.getByTestId(testId).evaluate((chip) => {
        const style = getComputedStyle(chip);
        return {
          text: chip.textContent,
          fits: chip.scrollWidth <= chip.clientWidth && chip.scrollHeight <= chip.clientHeight,
          cut: style.textOverflow === "ellipsis",
        };
      });
    await page.getByRole("button", { name: "Edit settings" }).click();
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("database-name");
    await page.getByLabel("Prefix").fill("VERYLONGPREFIX-2024-");
    await page.getByLabel("Digits").fill("20");
    await page.getByLabel("Next item number").fill("123456789012");
    for (const size of [{ width: 1280, height: 860 }, { width: 960, height: 640 }, { width: 390, height: 800 }]) {
      await page.setViewportSize(size);
      expect(await shownWhole("item-tag-preview")).toEqual({ text: tag, fits: true, cut: false });
    }
    await page.getByRole("button", { name: "Save changes" }).click();
    await flashShown(page, ["Saved database settings"]);
    await drawer().waitFor({ state: "detached" });
    for (const size of [{ width: 390, height: 800 }, { width: 960, height: 640 }, { width: 1280, height: 860 }]) {
      await page.setViewportSize(size);
      await expect.poll(() => shownWhole("next-item-tag")).toEqual({ text: tag, fits: true, cut: false });
    }
  });

  it("deletes the database; Back does not open it again", async () => {
    await page.goto("/databases");
    await page.getByRole("link", { name: /Bench and bits/ }).waitFor();
    await page.goto(`${workshop}/settings/general`);
    await page.getByRole("button", { name: "Delete database" }).click();
    const dialog = page.getByRole("alertdialog");
    await dialog.getByText("Delete Bench and bits?").waitFor();
    await dialog.getByRole("button", { name: "Delete database" }).click();
    await flashShown(page, ["Database deletion scheduled"]);
    expect(new URL(page.url()).pathname).toBe("/databases");
    expect(await page.getByRole("link", { name: /Bench and bits/ }).count()).toBe(0);
    await page.goBack();
    await page.waitForLoadState();
    expect(new URL(page.url()).pathname.startsWith(workshop)).toBe(false);
  });
});
