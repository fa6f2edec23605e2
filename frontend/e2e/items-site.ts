// The website on a real local service as the item screens' tests use it: a chosen seed and clock,
// and each user in a browser context of their own (locale en-US, UTC).
import { afterAll, beforeAll } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import type { ServiceSettings } from "./local-service";
import { signIn, startSite, type ServedSite } from "./signed-in-site";

export { forceNext } from "./signed-in-site";

export type ItemsSite = ServedSite;

export function startItemsSite(settings: ServiceSettings): Promise<ItemsSite> {
  return startSite(settings);
}

export interface SignedIn {
  context: BrowserContext;
  page: Page;
}

/** A new browser context (locale en-US, UTC) signed in as `email` through the service's form. */
export async function signedIn(site: ItemsSite, email: string, viewport = { width: 1280, height: 860 }, colorScheme: "light" | "dark" = "light"): Promise<SignedIn> {
  const context = await site.browser.newContext({ baseURL: site.base, viewport, locale: "en-US", timezoneId: "UTC", colorScheme });
  const page = await context.newPage();
  await signIn(site, page, email);
  return { context, page };
}

/** The id of the signed-in user's database of that name. */
export async function databaseId(page: Page, api: string, name: string): Promise<number> {
  const answer = await page.evaluate(async (url) => (await fetch(url, { credentials: "include" })).json(), `${api}/api/v1/databases`);
  const database = (answer as { databases: { id: number; name: string }[] }).databases.find((entry) => entry.name === name);
  if (!database) throw new Error(`no database ${name}`);
  return database.id;
}

export interface AdaOnLargeSeed {
  site: ItemsSite;
  session: SignedIn;
  home: number;
  archive: number;
}

/** The large seed on 15 June 2025 with Ada signed in, and the ids of her two databases. */
async function startAdaOnLargeSeed(): Promise<AdaOnLargeSeed> {
  const site = await startItemsSite({ seed: "large", now: "2025-06-15" });
  try {
    const session = await signedIn(site, "ada@example.test");
    const home = await databaseId(session.page, site.api, "Ada's home");
    const archive = await databaseId(session.page, site.api, "Ada's archive");
    return { site, session, home, archive };
  } catch (error) {
    await site.close();
    throw error;
  }
}

/** The id of the first item of Ada's archive whose warranty expires soon (it shows a warranty badge). */
export async function archiveItemWithWarrantyExpiringSoon(ada: AdaOnLargeSeed): Promise<number> {
  const found = await ada.session.page.request.post(`${ada.site.api}/api/v1/databases/${ada.archive}/items/search`, {
    headers: { Origin: ada.site.base },
    data: { query: { text: "", filters: [{ field: "warranty_status", operator: "equals", value: "expiring_soon" }], sort: "name_asc", page: 1, per_page: 1 } },
  });
  const [first] = (await found.json()).items as { id: number }[];
  if (!first) throw new Error("the large seed has no item with a warranty expiring soon");
  return first.id;
}

async function closeAdaOnLargeSeed(ada: AdaOnLargeSeed | undefined): Promise<void> {
  await ada?.session.context.close();
  await ada?.site.close();
}

/** The large seed with Ada signed in for the whole file: filled in before its first test, closed after its last. */
export function adaOnLargeSeedForFile(): AdaOnLargeSeed {
  const ada = {} as AdaOnLargeSeed;
  let started: AdaOnLargeSeed | undefined;
  beforeAll(async () => {
    started = await startAdaOnLargeSeed();
    Object.assign(ada, started);
  }, 180_000);
  afterAll(() => closeAdaOnLargeSeed(started));
  return ada;
}
