// The website tests' bundle pointed at a fresh local service, both on localhost (one site, so the
// service's session cookie travels with the page's requests), and sign-in through the service's page.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { inject } from "vitest";
import { launchChromium } from "./browser";
import { E2E_API_PLACEHOLDER } from "./bundle";
import { startLocalService, type RunningService, type ServiceSettings } from "./local-service";
import { serveBundle } from "./static-server";

export interface ServedSite {
  browser: Browser;
  service: RunningService;
  /** The website's origin. */
  base: string;
  /** The service's origin as the page reaches it. */
  api: string;
  close: () => Promise<void>;
}

/** An answer the service is to give next to a path (the service's test control). */
export interface ForcedAnswer {
  path: string;
  method?: string;
  status?: number;
  body?: unknown;
  delay_ms?: number;
  close_connection?: boolean;
}

export interface SignedInSite extends ServedSite {
  newPage: (viewport?: { width: number; height: number }) => Promise<{ context: BrowserContext; page: Page }>;
  signIn: (page: Page, email: string) => Promise<void>;
  /** Signs in as `email` and opens the database whose link in the list matches `name`; its path. */
  openDatabase: (page: Page, email: string, name: RegExp) => Promise<string>;
  /** Forces the next answer of a service path. */
  forceNext: (answer: ForcedAnswer) => Promise<void>;
}

/** The run's bundle served for a fresh local service, which its requests go to, and a browser. */
export async function startSite(settings: ServiceSettings = {}): Promise<ServedSite> {
  const replacements = new Map<string, string>();
  const site = await serveBundle(inject("bundleDir"), { replacements });
  const base = site.url.replace("127.0.0.1", "localhost");
  const service = await startLocalService([base], settings);
  const api = `http://localhost:${service.port}`;
  replacements.set(E2E_API_PLACEHOLDER, api);
  const browser = await launchChromium();
  return {
    browser,
    service,
    base,
    api,
    async close() {
      await browser.close();
      await service.stop();
      await site.close();
    },
  };
}

/** Signs `page` in as `email` through the service's own form. */
export async function signIn(site: ServedSite, page: Page, email: string): Promise<void> {
  await page.goto("/login");
  await page.waitForURL((url) => url.pathname === "/start" && url.port === String(site.service.port));
  await page.getByLabel("Email address").fill(email);
  await page.getByRole("button", { name: "Continue" }).click();
  await page.waitForURL((url) => url.origin === site.base && url.pathname.startsWith("/databases"));
}

export async function forceNext(site: ServedSite, answer: ForcedAnswer): Promise<void> {
  const response = await fetch(`${site.service.url}/__control/next`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Trovena-Test-Control": "1" },
    body: JSON.stringify(answer),
  });
  if (response.status !== 201) throw new Error(`forcing an answer failed: ${await response.text()}`);
}

/** The id of the signed-in user's database named `name` and the ids of its first 50 items by name. */
export async function databaseItems(site: ServedSite, page: Page, name: string): Promise<{ db: number; ids: Record<string, number> }> {
  const headers = { Origin: site.base };
  const databases = await (await page.request.get(`${site.api}/api/v1/databases`, { headers })).json();
  const db: number = databases.databases.find((d: { name: string }) => d.name === name).id;
  const found = await page.request.post(`${site.api}/api/v1/databases/${db}/items/search`, {
    headers,
    data: { query: { text: "", filters: [], sort: "name_asc", page: 1, per_page: 50 } },
  });
  const ids: Record<string, number> = {};
  for (const item of (await found.json()).items as { id: number; name: string }[]) ids[item.name] = item.id;
  return { db, ids };
}

export async function startSignedInSite(): Promise<SignedInSite> {
  const site = await startSite();
  return {
    ...site,
    async newPage(viewport = { width: 1280, height: 860 }) {
      const context = await site.browser.newContext({ baseURL: site.base, viewport });
      return { context, page: await context.newPage() };
    },
    signIn: (page, email) => signIn(site, page, email),
    async openDatabase(page, email, name) {
      await signIn(site, page, email);
      await page.goto("/databases");
      await page.getByRole("link", { name }).click();
      await page.waitForURL(/\/databases\/\d+$/);
      return new URL(page.url()).pathname;
    },
    forceNext: (answer) => forceNext(site, answer),
  };
}
