// The website built against a real local service, as the item screens' tests use it: the page and
// the service on localhost (one site, so the service's session cookie travels), a user signed in
// through the service's own form.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { build } from "vite";
import { launchChromium } from "./browser";
import { startLocalService, type RunningService, type ServiceSettings } from "./local-service";
import { serveBundle } from "./static-server";

const FRONTEND = fileURLToPath(new URL("..", import.meta.url));

export interface ItemsSite {
  browser: Browser;
  service: RunningService;
  /** The website's origin. */
  base: string;
  /** The service's origin as the page reaches it. */
  api: string;
  close: () => Promise<void>;
}

export async function startItemsSite(settings: ServiceSettings): Promise<ItemsSite> {
  const outDir = mkdtempSync(join(tmpdir(), "trovena-e2e-items-"));
  const site = await serveBundle(outDir);
  const base = site.url.replace("127.0.0.1", "localhost");
  const service = await startLocalService([base], settings);
  const api = `http://localhost:${service.port}`;
  const setting = process.env.DEFAULT_BACKEND_ORIGIN;
  process.env.DEFAULT_BACKEND_ORIGIN = api;
  try {
    await build({ root: FRONTEND, mode: "production", logLevel: "error", build: { outDir, emptyOutDir: true } });
  } finally {
    if (setting === undefined) delete process.env.DEFAULT_BACKEND_ORIGIN;
    else process.env.DEFAULT_BACKEND_ORIGIN = setting;
  }
  const browser = await launchChromium();
  return {
    browser,
    service,
    base,
    api,
    close: async () => {
      await browser.close();
      await service.stop();
      await site.close();
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}

export interface SignedIn {
  context: BrowserContext;
  page: Page;
}

/** A new browser context (locale en-US, UTC) signed in as `email` through the service's form. */
export async function signedIn(site: ItemsSite, email: string, viewport = { width: 1280, height: 860 }, colorScheme: "light" | "dark" = "light"): Promise<SignedIn> {
  const context = await site.browser.newContext({ baseURL: site.base, viewport, locale: "en-US", timezoneId: "UTC", colorScheme });
  const page = await context.newPage();
  await page.goto("/login");
  await page.waitForURL((url) => url.pathname === "/start");
  await page.getByLabel("Email address").fill(email);
  await page.getByRole("button", { name: "Continue" }).click();
  await page.waitForURL((url) => url.origin === site.base && url.pathname.startsWith("/databases"));
  return { context, page };
}

/** The id of the signed-in user's database of that name. */
export async function databaseId(page: Page, api: string, name: string): Promise<number> {
  const answer = await page.evaluate(async (url) => (await fetch(url, { credentials: "include" })).json(), `${api}/api/v1/databases`);
  const database = (answer as { databases: { id: number; name: string }[] }).databases.find((entry) => entry.name === name);
  if (!database) throw new Error(`no database ${name}`);
  return database.id;
}

/** Forces the next answer of a path (the service's test control). */
export async function forceNext(site: ItemsSite, rule: Record<string, unknown>): Promise<void> {
  const answer = await fetch(`${site.service.url}/__control/next`, {
    method: "POST",
    headers: { "content-type": "application/json", "X-Trovena-Test-Control": "1" },
    body: JSON.stringify(rule),
  });
  if (!answer.ok) throw new Error(`test control: ${answer.status} ${await answer.text()}`);
}
