import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { backgroundOf, DARK_BACKGROUND, isDark, LIGHT_BACKGROUND, launchChromium, openPage } from "./browser";

const KIT = "/__kit-demo";
let browser: Browser;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser.close();
});

describe("theme", () => {
  it("paints dark before the application script runs when the system prefers dark and nothing is stored", async () => {
    const context = await browser.newContext({ colorScheme: "dark" });
    const page = await context.newPage();
    // Hold back every script module: what is painted meanwhile comes from the document, the inline
    // theme script and the style sheet alone.
    let releaseScripts: () => void = () => {};
    const scriptsHeld = new Promise<void>((resolve) => (releaseScripts = resolve));
    await page.route("**/assets/*.js", async (route) => {
      await scriptsHeld;
      await route.continue();
    });
    const { inject } = await import("vitest");
    await page.goto(`${inject("baseUrl")}${KIT}`, { waitUntil: "commit" });
    await page.waitForFunction(() => getComputedStyle(document.body).backgroundColor !== "rgba(0, 0, 0, 0)");
    expect(await page.evaluate(() => document.getElementById("root")!.childElementCount)).toBe(0);
    expect(await isDark(page)).toBe(true);
    expect(await backgroundOf(page)).toBe(DARK_BACKGROUND);
    releaseScripts();
    await page.getByRole("heading", { name: "Kit" }).waitFor();
    expect(await isDark(page)).toBe(true);
    await context.close();
  });

  it("switches the palette with Shift+D and Shift+L, and follows the system only in system mode", async () => {
    const page = await openPage(browser, KIT, { colorScheme: "light" });
    await page.getByRole("heading", { name: "Kit" }).waitFor();
    expect(await backgroundOf(page)).toBe(LIGHT_BACKGROUND);

    await page.emulateMedia({ colorScheme: "dark" });
    await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
    await page.emulateMedia({ colorScheme: "light" });
    await page.waitForFunction(() => !document.documentElement.classList.contains("dark"));

    await page.keyboard.press("Shift+D");
    expect(await isDark(page)).toBe(true);
    expect(await backgroundOf(page)).toBe(DARK_BACKGROUND);
    expect(await page.evaluate(() => localStorage.getItem("trovena.theme"))).toBe("dark");
    await page.getByText("Theme: dark").waitFor();

    await page.emulateMedia({ colorScheme: "dark" });
    await page.keyboard.press("Shift+L");
    expect(await isDark(page)).toBe(false);
    expect(await backgroundOf(page)).toBe(LIGHT_BACKGROUND);

    await page.keyboard.press("Shift+S");
    expect(await isDark(page)).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem("trovena.theme"))).toBeNull();
    await page.context().close();
  });

  it("keeps a stored choice across a reload, and types a capital letter in a field without switching", async () => {
    const page = await openPage(browser, KIT, { colorScheme: "light" });
    await page.getByRole("heading", { name: "Kit" }).waitFor();
    await page.keyboard.press("Shift+D");
    await page.reload();
    await page.getByRole("heading", { name: "Kit" }).waitFor();
    expect(await isDark(page)).toBe(true);

    await page.getByRole("button", { name: "Open drawer" }).click();
    const field = page.getByRole("textbox", { name: "Drawer field" });
    await field.click();
    await page.keyboard.press("Shift+L");
    expect(await field.inputValue()).toBe("L");
    expect(await isDark(page)).toBe(true);
    await page.context().close();
  });
});
