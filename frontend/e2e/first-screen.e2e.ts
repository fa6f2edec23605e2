// A returning user's first screen in Chromium against the local service: which requests the page
// sends before the shell is drawn, and in what order. The entry document starts the session check
// and the list, and the dashboard's requests once both have answered, only to a database of the
// list; the entry takes the answers over instead of asking again.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { startSignedInSite, type SignedInSite } from "./signed-in-site";

let site: SignedInSite;
let ada: { context: BrowserContext; page: Page };
let home: string;

beforeAll(async () => {
  site = await startSignedInSite();
  ada = await site.newPage();
  await site.signIn(ada.page, "ada@example.test");
  await ada.page.getByRole("link", { name: /Ada's home/ }).click();
  await ada.page.waitForURL(/\/databases\/\d+$/);
  home = new URL(ada.page.url()).pathname;
  await ada.page.getByRole("button", { name: "Account menu" }).filter({ hasText: "Ada's home" }).waitFor();
}, 180_000);
afterAll(async () => {
  await ada?.context.close();
  await site?.close();
});

/** The service requests a fresh tab sends and the answers it gets, in the order they happen. */
function serviceTraffic(page: Page) {
  const events: string[] = [];
  const path = (url: string) => new URL(url).pathname.replace(/^\/api\/v1/, "");
  page.on("request", (request) => {
    if (request.url().startsWith(site.api)) events.push(`send ${request.method()} ${path(request.url())}`);
  });
  page.on("response", (response) => {
    if (response.url().startsWith(site.api)) events.push(`answer ${path(response.url())}`);
  });
  return events;
}

describe("the first screen of a returning user", () => {
  it("asks once for the session and the list, and for the dashboard only once both have answered", async () => {
    const page = await ada.context.newPage();
    const traffic = serviceTraffic(page);
    await page.goto("/");
    await page.waitForURL((url) => url.pathname === home);
    await page.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/).waitFor();
    await page.waitForLoadState("networkidle");
    const sent = traffic.filter((event) => event.startsWith("send "));
    expect(sent.filter((event) => event === "send GET /user")).toHaveLength(1);
    expect(sent.filter((event) => event === "send GET /databases")).toHaveLength(1);
    const id = home.split("/").at(-1);
    const dashboard = sent.filter((event) => event.includes(`/databases/${id}/`));
    expect(dashboard.toSorted()).toStrictEqual(
      [
        `send GET /databases/${id}/loans/active`,
        `send GET /databases/${id}/stats`,
        `send GET /databases/${id}/tags`,
        `send POST /databases/${id}/items/search`,
        `send POST /databases/${id}/items/search`,
        `send POST /databases/${id}/items/search`,
      ].toSorted(),
    );
    const firstForDatabase = traffic.findIndex((event) => event.includes(`/databases/${id}/`));
    expect(traffic.indexOf("answer /user")).toBeLessThan(firstForDatabase);
    expect(traffic.indexOf("answer /databases")).toBeLessThan(firstForDatabase);
    // The entry document sent them, and the entry took all six answers over.
    const early = await page.evaluate(() => (window as { __TROVENA_EARLY_DASHBOARD__?: Promise<number | null> }).__TROVENA_EARLY_DASHBOARD__);
    expect(early).toBe(Number(id));
    expect(await page.evaluate(() => (window as { __TROVENA_EARLY__?: object }).__TROVENA_EARLY__)).toBeUndefined();
    await page.close();
  });

  it("shows a failed answer the entry document got as the request's own failure, without asking again", async () => {
    const page = await ada.context.newPage();
    const traffic = serviceTraffic(page);
    const id = home.split("/").at(-1);
    await page.route(`${site.api}/api/v1/databases/${id}/stats`, (route) =>
      route.fulfill({ status: 500, contentType: "application/json", body: JSON.stringify({ error: { code: "internal_error", description: "Broken." } }) }),
    );
    await page.goto("/");
    await page.waitForURL((url) => url.pathname === home);
    // As a failed request shows: the summary has no figures.
    const summary = page.getByRole("region", { name: "Database summary" });
    await expect.poll(() => summary.innerText(), { timeout: 30_000 }).toMatch(/^0\s+items tracked/m);
    await page.waitForLoadState("networkidle");
    expect(traffic.filter((event) => event === `send GET /databases/${id}/stats`)).toHaveLength(1);
    await page.close();
  });

  it("sends nothing for a remembered database that is no longer in the list", async () => {
    const page = await ada.context.newPage();
    await page.goto("/databases");
    const key = await page.evaluate(() => Object.keys(localStorage).find((k) => k.startsWith("trovena.last-database."))!);
    const remembered = await page.evaluate((k) => localStorage.getItem(k), key);
    await page.evaluate((k) => localStorage.setItem(k, "999"), key);
    try {
      const traffic = serviceTraffic(page);
      await page.goto("/");
      await page.waitForURL((url) => url.pathname === "/databases");
      await page.getByRole("link", { name: /Ada's home/ }).waitFor();
      await page.waitForLoadState("networkidle");
      expect(traffic.filter((event) => /\/databases\/\d/.test(event))).toStrictEqual([]);
    } finally {
      await page.evaluate(([k, v]) => localStorage.setItem(k!, v!), [key, remembered]);
      await page.close();
    }
  });

  it("sends nothing for a database once signed out, and goes on to the sign-in", async () => {
    const state = await ada.context.storageState();
    const context = await site.browser.newContext({ baseURL: site.base, storageState: { cookies: [], origins: state.origins } });
    const page = await context.newPage();
    const traffic = serviceTraffic(page);
    await page.goto("/");
    await page.waitForURL((url) => url.pathname === "/start" && url.port === String(site.service.port));
    expect(traffic.filter((event) => /\/databases\/\d/.test(event))).toStrictEqual([]);
    expect(traffic.filter((event) => event.startsWith("send ") && event !== "send GET /start").toSorted()).toStrictEqual(
      ["send GET /config", "send GET /databases", "send GET /user"].toSorted(),
    );
    await context.close();
  });
});
