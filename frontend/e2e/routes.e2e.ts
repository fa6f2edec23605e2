import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { launchChromium, openPage } from "./browser";
import { loadBuildSettings } from "../build-settings.ts";

const API = `${loadBuildSettings().DEFAULT_BACKEND_ORIGIN}/api/v1`;
const DATABASE_12 = {
  id: 12, name: "Home", role: "owner", item_number_prefix: "", first_item_number: 1, next_item_number: 1,
  item_number_padding: 3,
};
let browser: Browser;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser.close();
});

/** Answers the service's API for a signed-in user with one database, as a cross-origin service does. */
async function signedIn(page: Page) {
  await page.route(`${API}/**`, async (route) => {
    const url = new URL(route.request().url());
    const headers = {
      "Access-Control-Allow-Origin": new URL(page.url() || "http://127.0.0.1").origin,
      "Access-Control-Allow-Credentials": "true",
    };
    const answers: Record<string, unknown> = {
      "/api/v1/user": { user: { id: 5, name: "Ada", email: "ada@example.test" } },
      "/api/v1/databases": { databases: [DATABASE_12] },
    };
    const answer = answers[url.pathname];
    await route.fulfill(
      answer === undefined ? { status: 404, headers, json: { error: { code: "not_found" } } } : { headers, json: answer },
    );
  });
}

describe("routes", () => {
  it("moves an old account address to the database address, keeping query and fragment", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto("about:blank");
    const { inject } = await import("vitest");
    const base = inject("baseUrl");
    await page.route(`${API}/**`, async (route) => {
      const path = new URL(route.request().url()).pathname;
      await route.fulfill({
        headers: { "Access-Control-Allow-Origin": base, "Access-Control-Allow-Credentials": "true" },
        json: path.endsWith("/user")
          ? { user: { id: 5, name: "Ada", email: "ada@example.test" } }
          : path.endsWith("/databases")
            ? { databases: [DATABASE_12] }
            : {},
      });
    });
    await page.goto(`${base}/account/12/items/7?x=1#top`);
    await page.waitForURL(`${base}/databases/12/items/7?x=1#top`);
    expect(await page.evaluate(() => history.length)).toBe(2);
    await context.close();
  });

  it("sends an unknown address to the database list of a signed-in user", async () => {
    const page = await openPage(browser, "about:blank");
    await signedIn(page);
    const { inject } = await import("vitest");
    await page.goto(`${inject("baseUrl")}/nowhere`);
    await page.waitForURL((url) => url.pathname === "/databases");
    await page.context().close();
  });

  it.each([
    ["/login", "login-page", false],
    ["/auth/callback", "auth-callback", false],
    ["/desktop/printing", "desktop-printing-page", true],
  ])("shows the app's error screen on %s when its page module fails to load, and Try again loads it", async (path, chunk, signIn) => {
    const page = await openPage(browser, "about:blank");
    if (signIn) await signedIn(page);
    let failing = true;
    const pattern = new RegExp(`/assets/${chunk}-[^/]*\\.js$`);
    await page.route(pattern, (route) => (failing ? route.abort() : route.fallback()));
    const { inject } = await import("vitest");
    await page.goto(`${inject("baseUrl")}${path}`);
    await page.getByText("Couldn't show this page").waitFor();
    expect(await page.getByText("Unexpected Application Error!").count()).toBe(0);
    failing = false;
    const loaded = page.waitForResponse((response) => pattern.test(response.url()) && response.ok());
    await page.getByRole("button", { name: "Try again" }).click();
    await loaded;
    await page.locator("[data-slot=route-error]").waitFor({ state: "detached" });
    expect(new URL(page.url()).pathname).toBe(path);
    await page.context().close();
  });
});
