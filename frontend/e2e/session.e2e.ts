// The signed-in website against the real local service: sign-in through the service's page and the
// callback, the database list, the shell, user settings with a passkey made by Chromium's virtual
// authenticator, and sign-out.
//
// WebAuthn refuses an IP address as the relying party, so the page and the service are reached as
// localhost, on two ports: one site, so the service's session cookie travels with the page's requests.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { seeFlash } from "./flash";
import type { RunningService } from "./local-service";
import { startSite, type ServedSite } from "./signed-in-site";

let site: ServedSite;
let browser: Browser;
let service: RunningService;
let base: string;
let api: string;

beforeAll(async () => {
  site = await startSite();
  ({ browser, service, base, api } = site);
});

afterAll(async () => {
  await site?.close();
});

async function newPage(): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ baseURL: base, viewport: { width: 1200, height: 800 } });
  return { context, page: await context.newPage() };
}

/** Signs in on the website as a visitor would: /login leaves for the service's page, which returns to the callback. */
async function signIn(page: Page, email: string) {
  await page.goto("/login");
  await page.waitForURL((url) => url.pathname === "/start" && url.port === String(service.port));
  const start = new URL(page.url());
  expect(start.searchParams.get("client_id")).toBe("web");
  expect(start.searchParams.get("return_to")).toBe(`${base}/auth/callback`);
  await page.getByLabel("Email address").fill(email);
  await page.getByRole("button", { name: "Continue" }).click();
  // The callback returns to "/", which leads on to the database list or the last database.
  await page.waitForURL((url) => url.origin === base && url.pathname.startsWith("/databases"));
}

const pathOf = (page: Page) => new URL(page.url()).pathname;

/** The focused element's label or text, or "body". */
const focusedName = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return "body";
    return active.getAttribute("aria-label") ?? active.textContent?.trim() ?? active.tagName;
  });

describe("the website signed in against the local service", () => {
  let cleo: { context: BrowserContext; page: Page };

  it("signs a user without databases in, onboards her and lands in the new database's shell", async () => {
    cleo = await newPage();
    const { page } = cleo;
    await signIn(page, "cleo@example.test");
    expect(pathOf(page)).toBe("/databases");
    await page.getByRole("heading", { name: "Set up your first database." }).waitFor();
    expect(await page.evaluate(() => Object.keys(sessionStorage).filter((key) => key.startsWith("trovena.auth.")))).toStrictEqual([]);

    await page.getByLabel("Database name").fill("Family");
    await page.getByRole("button", { name: "Create database" }).click();
    await page.waitForURL(/\/databases\/\d+$/);
    await seeFlash(page, "Created database", "Family");
    await page.getByRole("button", { name: "Account menu" }).filter({ hasText: "Family" }).waitFor();
    await page.goBack();
    // The list was replaced in the history: back leads to where the sign-in began.
    expect(pathOf(page)).not.toBe("/databases");
    await page.goForward();
    await page.waitForURL(/\/databases\/\d+$/);
  });

  it("moves with the sidebar and Shift+1/2/3, and the sidebar opens for keyboard focus only", async () => {
    const { page } = cleo;
    const base = pathOf(page);
    const sidebar = page.locator("[data-slot=sidebar]");
    await sidebar.getByRole("link", { name: "Items" }).click();
    await page.waitForURL(`**${base}/items`);
    expect(await sidebar.getAttribute("data-state")).toBe("collapsed");
    await page.keyboard.press("Shift+3");
    await page.waitForURL(`**${base}/settings`);
    await page.keyboard.press("Shift+1");
    await page.waitForURL(`**${base}`);
    await page.keyboard.press("Shift+2");
    await page.waitForURL(`**${base}/items`);

    await page.mouse.move(600, 400);
    await page.getByRole("searchbox", { name: "Search items" }).focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    await page.waitForFunction(() => document.querySelector("[data-slot=sidebar]")?.getAttribute("data-state") === "expanded");
    await page.getByRole("searchbox", { name: "Search items" }).click();
    expect(await sidebar.getAttribute("data-state")).toBe("collapsed");
  });

  it("changes the user's name in the user settings", async () => {
    const { page } = cleo;
    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "User settings" }).click();
    const drawer = page.getByRole("dialog", { name: "User settings" });
    const name = drawer.getByRole("textbox", { name: "Name" });
    await expect.poll(() => name.inputValue()).toBe("Cleo Diaz");
    await name.fill("  Cleo Díaz-Ruiz ");
    await drawer.getByRole("button", { name: "Save changes" }).click();
    await drawer.waitFor({ state: "detached" });
    await seeFlash(page, "Saved user settings", "cleo@example.test");
    await page.getByRole("button", { name: "Account menu" }).filter({ hasText: "Cleo Díaz-Ruiz" }).waitFor();
    const answer = await page.evaluate(async (url) => (await fetch(`${url}/api/v1/user`, { credentials: "include" })).json(), api);
    expect(answer.user.name).toBe("Cleo Díaz-Ruiz");
  });

  it("registers a passkey made by the browser's authenticator", async () => {
    const { page } = cleo;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("WebAuthn.enable");
    const { authenticatorId } = await cdp.send("WebAuthn.addVirtualAuthenticator", {
      options: {
        protocol: "ctap2",
        transport: "internal",
        hasResidentKey: true,
        hasUserVerification: true,
        isUserVerified: true,
        automaticPresenceSimulation: true,
      },
    });
    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "User settings" }).click();
    const drawer = page.getByRole("dialog", { name: "User settings" });
    await drawer.getByText("No passkeys yet. Add one to skip the email-code dance next time.").waitFor();
    await drawer.getByRole("button", { name: "Add passkey" }).click();
    const dialog = page.getByRole("dialog", { name: "Add a passkey" });
    await dialog.getByRole("textbox", { name: "Name" }).fill("Test authenticator");
    await dialog.getByRole("button", { name: "Add passkey" }).click();
    await dialog.waitFor({ state: "detached" });
    await seeFlash(page, "Passkey added", "Test authenticator");
    await drawer.getByRole("button", { name: "Remove passkey Test authenticator" }).waitFor();
    const { credentials } = await cdp.send("WebAuthn.getCredentials", { authenticatorId });
    expect(credentials).toHaveLength(1);
    const stored = await page.evaluate(async (url) => (await fetch(`${url}/api/v1/passkeys`, { credentials: "include" })).json(), api);
    expect(stored.passkeys.map((p: { name: string }) => p.name)).toStrictEqual(["Test authenticator"]);
    expect(credentials[0]!.rpId).toBe("localhost");
    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
  });

  it("keeps the focus inside the user settings and gives it back to the account menu on closing", async () => {
    const { page } = cleo;
    const menu = page.getByRole("button", { name: "Account menu" });
    await menu.click();
    await page.getByRole("menuitem", { name: "User settings" }).click();
    const drawer = page.getByRole("dialog", { name: "User settings" });
    await drawer.getByRole("textbox", { name: "Name" }).waitFor();
    const inside = () => page.evaluate(() => document.querySelector("[data-slot=drawer-panel]")!.contains(document.activeElement));
    await drawer.getByRole("button", { name: "Save changes" }).focus();
    for (const key of ["Tab", "Shift+Tab", "Shift+Tab"]) {
      await page.keyboard.press(key);
      expect(await inside()).toBe(true);
    }
    expect(await page.locator("[data-slot=sidebar]").getAttribute("data-state")).toBe("collapsed");

    await drawer.getByRole("button", { name: "Add passkey" }).click();
    const dialog = page.getByRole("dialog", { name: "Add a passkey" });
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => focusedName(page), { timeout: 20_000 }).toBe("Add passkey");

    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
    await expect.poll(() => focusedName(page), { timeout: 20_000 }).toBe("Account menu");
  });

  it("signs out: the service's session ends and the next visit starts the sign-in again", async () => {
    const { page, context } = cleo;
    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "Sign out" }).click();
    await page.waitForURL((url) => url.pathname === "/start" && url.port === String(service.port));
    const answer = await context.request.get(`${api}/api/v1/user`, { headers: { Origin: base } });
    expect(answer.status()).toBe(401);
    await context.close();
  });

  it("searches a database from the top bar", async () => {
    const { page, context } = await newPage();
    await signIn(page, "ada@example.test");
    await page.getByRole("link", { name: /Ada's home/ }).click();
    await page.waitForURL(/\/databases\/\d+$/);
    const home = pathOf(page);
    const search = page.getByRole("searchbox", { name: "Search items" });

    await search.fill("lighthouse");
    await search.press("Enter");
    await page.waitForURL(new RegExp(`${home}/items/\\d+$`));
    // The address changes as the navigation starts; the field is cleared in the render after it.
    await expect.poll(() => search.inputValue()).toBe("");
    await page.getByRole("navigation", { name: "Breadcrumb" }).getByRole("link", { name: "Items" }).waitFor();

    await page.keyboard.press("s");
    await page.keyboard.type("e");
    await page.keyboard.press("Enter");
    await page.waitForURL(`**${home}/items?q=e`);
    await context.close();
  });

  it("keeps Escape for the passkey dialog while the registration is under way", async () => {
    const { page, context } = await newPage();
    await signIn(page, "ben@example.test");
    await page.getByRole("link", { name: /Ben's workshop/ }).click();
    await page.waitForURL(/\/databases\/\d+$/);
    // The service holds its answer to the registration's first step while the test presses Escape.
    const held = await context.request.post(`${api}/__control/next`, {
      data: { path: "/api/v1/passkeys/register/start", delay_ms: 60_000 },
      headers: { "X-Trovena-Test-Control": "1" },
    });
    expect(held.status()).toBe(201);
    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "User settings" }).click();
    const drawer = page.locator("[data-slot=drawer]");
    await page.getByRole("dialog", { name: "User settings" }).getByRole("button", { name: "Add passkey" }).click();
    const dialog = page.getByRole("dialog", { name: "Add a passkey" });
    await dialog.getByRole("textbox", { name: "Name" }).fill("Waiting key");
    const sent = page.waitForRequest((request) => request.url().endsWith("/passkeys/register/start"));
    await dialog.getByRole("button", { name: "Add passkey" }).click();
    await sent;
    await dialog.getByRole("button", { name: "Waiting…" }).waitFor();
    await page.waitForFunction(() => document.activeElement === document.body);
    await page.keyboard.press("Escape");
    expect(await dialog.isVisible()).toBe(true);
    expect(await drawer.getAttribute("data-state")).toBe("open");
    await context.close();
  });
});
