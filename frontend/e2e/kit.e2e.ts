import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { inject } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { launchChromium } from "./browser";
import { strongChanges } from "./focus-contrast";

let browser: Browser;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  browser = await launchChromium();
  context = await browser.newContext({ baseURL: inject("baseUrl") });
});
afterAll(async () => {
  await browser.close();
});

async function kitPage(viewport = { width: 1200, height: 800 }): Promise<Page> {
  const opened = await context.newPage();
  await opened.setViewportSize(viewport);
  await opened.goto("/__kit-demo");
  await opened.getByRole("heading", { name: "Kit" }).waitFor();
  return opened;
}

describe("kit in a real browser", () => {
  it("opens a drawer as a side panel, stacks a second, and closes them newest first with Escape", async () => {
    page = await kitPage();
    await page.getByRole("button", { name: "Open drawer" }).click();
    const first = page.getByRole("dialog", { name: "Demo drawer" });
    await first.waitFor();
    // Settled once the slide-in has brought the panel's right edge to the right of the screen.
    await page.waitForFunction(() => {
      const side = document.querySelector("[data-slot=drawer-panel]")?.getBoundingClientRect();
      return side !== undefined && Math.abs(side.right - window.innerWidth) < 0.5;
    });
    const panel = await page.locator("[data-slot=drawer-panel]").boundingBox();
    expect(panel!.height).toBeCloseTo(800, 0);
    expect(panel!.width).toBeCloseTo(28 * 16, 0);
    expect(await page.evaluate(() => getComputedStyle(document.scrollingElement!).overflow)).toBe("hidden");

    await page.getByRole("button", { name: "Open second drawer" }).click();
    const second = page.getByRole("dialog", { name: "Second drawer" });
    await second.waitFor();
    await page.keyboard.press("Escape");
    await second.waitFor({ state: "detached" });
    expect(await first.isVisible()).toBe(true);
    await page.keyboard.press("Escape");
    await first.waitFor({ state: "detached" });
    expect(await page.evaluate(() => getComputedStyle(document.scrollingElement!).overflow)).not.toBe("hidden");
    await page.close();
  });

  it("becomes a bottom sheet on a narrow screen", async () => {
    page = await kitPage({ width: 390, height: 800 });
    await page.getByRole("button", { name: "Open drawer" }).click();
    await page.waitForFunction(() => document.querySelector("[data-slot=drawer]")?.getAttribute("data-state") === "open");
    // Settled once the slide-up has brought the sheet's bottom edge to the bottom of the screen.
    await page.waitForFunction(() => {
      const sheet = document.querySelector("[data-slot=drawer-panel]")?.getBoundingClientRect();
      return sheet !== undefined && Math.abs(sheet.bottom - window.innerHeight) < 0.5;
    });
    const panel = await page.locator("[data-slot=drawer-panel]").boundingBox();
    expect(panel!.width).toBeCloseTo(390, 0);
    expect(panel!.y + panel!.height).toBeCloseTo(800, 0);
    await page.close();
  });

  it("opens a dialog that a click outside closes", async () => {
    page = await kitPage();
    await page.getByRole("button", { name: "Open dialog" }).click();
    const dialog = page.getByRole("dialog", { name: "Demo dialog" });
    await dialog.waitFor();
    await page.mouse.click(10, 10);
    await dialog.waitFor({ state: "detached" });
    await page.close();
  });

  it("runs menu items, a submenu and a destructive item's confirmation", async () => {
    page = await kitPage();
    const trigger = page.getByRole("button", { name: "Open menu" });
    await trigger.click();
    const menu = page.getByRole("menu");
    await menu.waitFor();
    expect(await trigger.getAttribute("data-popup-open")).toBe("");
    await page.getByRole("menuitem", { name: "Rename" }).click();
    await menu.waitFor({ state: "detached" });
    await page.getByText("Last action: rename").waitFor();

    await trigger.click();
    await page.getByRole("menuitem", { name: "Move to" }).hover();
    await page.getByRole("menuitem", { name: "Attic" }).click();
    await page.getByText("Last action: move").waitFor();

    await trigger.click();
    await page.getByRole("menuitem", { name: "Delete" }).click();
    const confirmation = page.getByRole("alertdialog", { name: "Delete this item?" });
    await confirmation.waitFor();
    await page.mouse.click(10, 10);
    expect(await confirmation.isVisible()).toBe(true);
    await confirmation.getByRole("button", { name: "Delete" }).click();
    await confirmation.waitFor({ state: "detached" });
    await page.getByText("Last action: delete").waitFor();
    await page.close();
  });

  it("shows flash notices above every layer until they time out or are dismissed", async () => {
    page = await kitPage();
    await page.getByRole("button", { name: "Show flash" }).click();
    const success = page.getByRole("status").filter({ hasText: "Saved item" });
    await success.waitFor();
    expect(await success.textContent()).toContain("Lamp");

    await page.getByRole("button", { name: "Show error flash" }).click();
    const error = page.getByRole("alert").filter({ hasText: "Couldn't save" });
    await error.waitFor();
    await page.getByRole("button", { name: "Open drawer" }).click();
    await page.getByRole("dialog", { name: "Demo drawer" }).waitFor();
    const box = (await error.boundingBox())!;
    const onTop = await page.evaluate(
      ([x, y]) => document.elementFromPoint(x!, y!)?.closest("[data-slot=flash-toast]") !== null,
      [box.x + box.width / 2, box.y + box.height / 2],
    );
    expect(onTop).toBe(true);
    await success.waitFor({ state: "detached" });
    await error.getByRole("button", { name: "Dismiss" }).click();
    await error.waitFor({ state: "detached" });
    await page.close();
  });
  it.each(["light", "dark"] as const)("lets nothing under an error flash show through it in the %s palette", async (scheme) => {
    page = await kitPage();
    await page.emulateMedia({ colorScheme: scheme });
    await page.getByRole("button", { name: "Show error flash" }).click();
    const error = page.getByRole("alert").filter({ hasText: "Couldn't save" });
    await error.waitFor();
    await page.waitForFunction(() => document.getAnimations().every((animation) => animation.playState !== "running"));
    const clip = (await error.boundingBox())!;
    const plain = await page.screenshot({ clip, animations: "disabled" });
    // A block in the text's opposite colour under the notice, inside its rounded corners.
    await page.evaluate(
      ({ x, y, width, height, colour }) => {
        const block = document.createElement("div");
        block.id = "under-flash";
        const inset = 12;
        Object.assign(block.style, {
          position: "fixed",
          left: `${x + inset}px`,
          top: `${y + inset}px`,
          width: `${width - 2 * inset}px`,
          height: `${height - 2 * inset}px`,
          background: colour,
        });
        document.body.append(block);
      },
      { ...clip, colour: scheme === "light" ? "black" : "white" },
    );
    const covered = await page.screenshot({ clip, animations: "disabled" });
    expect(await strongChanges(page, covered, plain)).toBe(0);
    await error.getByRole("button", { name: "Dismiss" }).click();
    await page.close();
  });
});
