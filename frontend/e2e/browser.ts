// Debian's Chromium driven by playwright-core; no browser is ever downloaded, and the flags keep it
// off the network.
import { chromium, type Browser, type BrowserContextOptions, type Page } from "playwright-core";
import { inject } from "vitest";
import { recordFlashesIn } from "./flash";

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

/** Every context of the browser records the page's flash notices (see `flash.ts`). */
export async function launchChromium(): Promise<Browser> {
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_ARGS });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    await recordFlashesIn(context);
    return context;
  };
  return browser;
}

export async function openPage(browser: Browser, path: string, options: BrowserContextOptions = {}): Promise<Page> {
  const context = await browser.newContext({ baseURL: inject("baseUrl"), ...options });
  const page = await context.newPage();
  await page.goto(path);
  return page;
}

export const backgroundOf = (page: Page) =>
  page.evaluate(() => getComputedStyle(document.body).backgroundColor);
export const isDark = (page: Page) => page.evaluate(() => document.documentElement.classList.contains("dark"));

export const LIGHT_BACKGROUND = "rgb(251, 246, 233)";
export const DARK_BACKGROUND = "rgb(21, 23, 31)";
