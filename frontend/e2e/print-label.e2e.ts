// The item label dialog on the website, against the real local service: no printers there, every
// label size, and "Open PDF" in a window of its own.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startSignedInSite, type SignedInSite } from "./signed-in-site";

let site: SignedInSite;
let page: Page;
let itemId: number;

beforeAll(async () => {
  site = await startSignedInSite();
  ({ page } = await site.newPage());
  page.setDefaultTimeout(10_000);
  await site.openDatabase(page, "ada@example.test", /Ada's home/);
  const search = page.getByRole("searchbox", { name: "Search items" });
  await search.fill("lighthouse");
  await search.press("Enter");
  await page.waitForURL(/\/items\/\d+$/);
  itemId = Number(new URL(page.url()).pathname.split("/").pop());
  await page.getByRole("heading", { name: "Lighthouse" }).first().waitFor();
});

afterAll(async () => {
  await site?.close();
});

const dialog = () => page.getByRole("dialog", { name: "Print Item Tag" });

async function openDialog() {
  await page.locator("body").click({ position: { x: 5, y: 400 } });
  await page.keyboard.press("p");
  await dialog().waitFor();
}

describe("the item label dialog on the website", () => {
  it("opens with p, lists the four sizes in the service's order and focuses the size select", async () => {
    await openDialog();
    const sizes = dialog().getByLabel("Label size");
    await expect.poll(() => sizes.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await sizes.locator("option").allTextContents()).toEqual([
      "50 mm continuous, 18 mm labels",
      "29 mm continuous, 29 mm labels",
      "29 mm continuous, 15 mm labels",
      "17 x 54 mm die-cut labels",
    ]);
    expect(await dialog().getByLabel("Printer").count()).toBe(0);
    expect(await dialog().getByRole("button", { name: "Print" }).count()).toBe(0);
  });

  it("Open PDF shows the rendered PDF from a blob: address in a new window", async () => {
    const popup = page.waitForEvent("popup");
    await sizesSelect().selectOption("brother_ql_29mm_continuous_15mm");
    await dialog().getByRole("button", { name: "Open PDF" }).click();
    const win = await popup;
    await win.waitForURL(/^blob:/);
    const head = await page.evaluate(async (url) => {
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      return String.fromCharCode(...bytes.slice(0, 5));
    }, win.url());
    expect(head).toBe("%PDF-");
    await win.close();
    // The dialog stays open after a preview.
    await dialog().waitFor();
  });

  it("a failed rendering closes the window and says why", async () => {
    await site.forceNext({
      path: `/api/v1/items/${itemId}/render_label`,
      method: "POST",
      status: 500,
      body: { error: { code: "internal_error", detail: { message: "Label renderer is down." } } },
    });
    const popup = page.waitForEvent("popup");
    await dialog().getByRole("button", { name: "Open PDF" }).click();
    const win = await popup;
    await expect.poll(() => win.isClosed()).toBe(true);
    const toast = page.locator("[data-slot=flash-toast]").filter({ hasText: "Couldn't open item label PDF" });
    await toast.filter({ hasText: "Label renderer is down." }).waitFor();
  });

  it("keeps the chosen size when opened again", async () => {
    await dialog().getByRole("button", { name: "Close" }).last().click();
    await dialog().waitFor({ state: "detached" });
    await openDialog();
    expect(await sizesSelect().inputValue()).toBe("brother_ql_29mm_continuous_15mm");
  });
});

const sizesSelect = () => dialog().getByLabel("Label size");
