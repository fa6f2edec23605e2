// Keyboard ownership of modal layers in a real browser: Escape goes to the open dialog wherever the
// focus is, Tab stays inside the open drawer, and closing gives the focus back to the opener.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { inject } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { launchChromium } from "./browser";

let browser: Browser;
let context: BrowserContext;

beforeAll(async () => {
  browser = await launchChromium();
  context = await browser.newContext({ baseURL: inject("baseUrl"), viewport: { width: 1200, height: 800 } });
});
afterAll(async () => {
  await browser.close();
});

async function kitPage(): Promise<Page> {
  const page = await context.newPage();
  await page.goto("/__kit-demo");
  await page.getByRole("heading", { name: "Kit" }).waitFor();
  return page;
}

async function openDrawer(page: Page) {
  await page.getByRole("button", { name: "Open drawer" }).click();
  const drawer = page.getByRole("dialog", { name: "Demo drawer" });
  await page.waitForFunction(() => document.querySelector("[data-slot=drawer]")?.getAttribute("data-state") === "open");
  return drawer;
}

/** A description of the focused element: its accessible label or text, or "body". */
const focused = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return "body";
    return active.getAttribute("aria-label") ?? active.textContent?.trim() ?? active.tagName;
  });
// By its slot: a modal dialog above it hides the drawer from the accessibility tree.
const drawerState = (page: Page) =>
  page.evaluate(() => document.querySelector("[data-slot=drawer]")?.getAttribute("data-state") ?? "gone");
const focusInDrawer = (page: Page) =>
  page.evaluate(() => document.querySelector("[data-slot=drawer-panel]")?.contains(document.activeElement) ?? false);

describe("Escape while a dialog is open above a drawer", () => {
  it("leaves a busy confirmation and its drawer open when its disabled buttons dropped the focus to the body", async () => {
    const page = await kitPage();
    const drawer = await openDrawer(page);
    await drawer.getByRole("button", { name: "Confirm slowly" }).click();
    const confirmation = page.getByRole("alertdialog", { name: "Archive this item?" });
    await confirmation.getByRole("button", { name: "Archive" }).click();
    await page.waitForFunction(() => document.activeElement === document.body);
    await page.keyboard.press("Escape");
    await page.keyboard.press("Escape");
    expect(await confirmation.isVisible()).toBe(true);
    expect(await drawerState(page)).toBe("open");

    await page.evaluate(() => (window as unknown as { releaseKitDemo: () => void }).releaseKitDemo());
    await confirmation.waitFor({ state: "detached" });
    await page.getByText("Last action: slow confirm").waitFor();
    expect(await drawerState(page)).toBe("open");
    await page.close();
  });

  it("closes only the dialog when the focus left it for the body, then the drawer on the next Escape", async () => {
    const page = await kitPage();
    const drawer = await openDrawer(page);
    await drawer.getByRole("button", { name: "Open inner dialog" }).click();
    const dialog = page.getByRole("dialog", { name: "Inner dialog" });
    await dialog.waitFor();
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await drawerState(page)).toBe("open");
    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
    await page.close();
  });
});

describe("focus inside an open drawer", () => {
  const cases = [
    { key: "Tab", from: "the last control" },
    { key: "Shift+Tab", from: "the first control" },
  ] as const;

  it.each(cases)("$key from $from wraps around inside the drawer", async ({ key }) => {
    const page = await kitPage();
    await openDrawer(page);
    const count = await page.evaluate(
      () => document.querySelectorAll("[data-slot=drawer-panel] button:not([disabled]), [data-slot=drawer-panel] input").length,
    );
    const seen = new Set<string>();
    for (let press = 0; press < count * 2 + 2; press += 1) {
      await page.keyboard.press(key);
      expect(await focusInDrawer(page)).toBe(true);
      seen.add(await focused(page));
    }
    expect([...seen].sort()).toStrictEqual(["Close", "Confirm slowly", "Drawer field", "Open inner dialog", "Open second drawer"]);
    await page.close();
  });

  it("brings Tab back into the drawer when the focus was on the body", async () => {
    const page = await kitPage();
    await openDrawer(page);
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("Close");
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Shift+Tab");
    expect(await focused(page)).toBe("Open second drawer");
    await page.close();
  });

  it("keeps Tab in the newest of two stacked drawers", async () => {
    const page = await kitPage();
    const first = await openDrawer(page);
    await first.getByRole("button", { name: "Open second drawer" }).click();
    const second = page.getByRole("dialog", { name: "Second drawer" });
    await second.waitFor();
    for (let press = 0; press < 3; press += 1) {
      await page.keyboard.press("Tab");
      expect(await page.evaluate(() => document.querySelectorAll("[data-slot=drawer-panel]")[1]!.contains(document.activeElement))).toBe(true);
    }
    await page.close();
  });
});

describe("focus after a modal closes", () => {
  const cases = [
    {
      name: "a drawer opened by a button, closed with Escape",
      open: async (page: Page) => {
        await openDrawer(page);
      },
      close: (page: Page) => page.keyboard.press("Escape"),
      opener: "Open drawer",
    },
    {
      name: "a drawer opened from a menu item, closed with its close button",
      open: async (page: Page) => {
        await page.getByRole("button", { name: "Open menu" }).click();
        await page.getByRole("menuitem", { name: "Edit in drawer" }).click();
        await page.waitForFunction(() => document.querySelector("[data-slot=drawer]")?.getAttribute("data-state") === "open");
      },
      close: (page: Page) => page.getByRole("dialog", { name: "Demo drawer" }).getByRole("button", { name: "Close", exact: true }).click(),
      opener: "Open menu",
    },
    {
      name: "a dialog opened from a drawer's button, closed with Escape",
      open: async (page: Page) => {
        const drawer = await openDrawer(page);
        await drawer.getByRole("button", { name: "Open inner dialog" }).click();
        await page.getByRole("dialog", { name: "Inner dialog" }).waitFor();
      },
      close: (page: Page) => page.keyboard.press("Escape"),
      opener: "Open inner dialog",
    },
    {
      name: "a dialog whose focused field was emptied of focus, closed with its Close button",
      open: async (page: Page) => {
        const drawer = await openDrawer(page);
        await drawer.getByRole("button", { name: "Open inner dialog" }).click();
        await page.getByRole("dialog", { name: "Inner dialog" }).getByRole("textbox", { name: "Inner field" }).focus();
        await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
      },
      close: (page: Page) =>
        page.getByRole("dialog", { name: "Inner dialog" }).getByRole("button", { name: "Close" }).last().click(),
      opener: "Open inner dialog",
    },
  ];

  it.each(cases)("$name returns it to the opener", async ({ open, close, opener }) => {
    const page = await kitPage();
    await open(page);
    await close(page);
    await page.waitForFunction((name) => {
      const active = document.activeElement;
      return active !== null && (active.getAttribute("aria-label") ?? active.textContent?.trim()) === name;
    }, opener);
    await page.close();
  });
});
