// The reference-list settings pages and the local printers route on the website, against the
// real local service.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { seeFlash } from "./flash";
import { holdNext } from "./held-request";
import { SECOND_TRY_MS as DRAWER_SECOND_FOCUS_TRY_MS } from "../src/lib/drawer-field-focus";
import { openSettingsPage, startOnAdaHome } from "./settings-page";
import type { SignedInSite } from "./signed-in-site";

let site: SignedInSite;
let page: Page;
let home: string;

beforeAll(async () => {
  ({ site, page, home } = await startOnAdaHome());
});

afterAll(async () => {
  await site?.close();
});

const databaseId = () => Number(home.split("/").pop());

const openPage = (path: string, title: string) => openSettingsPage(page, home, path, title);

const drawer = () => page.locator("[data-slot=drawer]");

describe("local printers on the website", () => {
  it("redirects to the database list without a new history entry or a profiles request", async () => {
    const profileRequests: string[] = [];
    page.on("request", (request) => {
      if (request.url().includes("/label_profiles")) profileRequests.push(request.url());
    });
    await page.goto(`${home}/items`);
    const before = await page.evaluate(() => history.length);
    await page.evaluate(() => {
      history.pushState(null, "", "/desktop/printing");
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await page.waitForURL((url) => url.pathname === "/databases");
    expect(await page.evaluate(() => history.length)).toBe(before + 1);
    await page.goBack();
    await page.waitForURL((url) => url.pathname === `${home}/items`);
    await page.goto("/desktop/printing");
    await page.waitForURL((url) => url.pathname === "/databases");
    expect(profileRequests).toEqual([]);
  });
});

describe("an edit drawer's Delete pressed as it opens", () => {
  it("leaves the focus on the confirmation, not on the drawer's first field behind it", async () => {
    await openPage("conditions", "Conditions");
    await page.locator("ul[aria-label=Conditions] button").first().click();
    // Pressed in the task that sees the drawer's Delete, so well before the drawer's second focus
    // try. Once the confirmation has the focus, a timer of the try's length set then is due after the
    // try's own (set at the opening), so the focus is read after the try has run, however busy the
    // machine is.
    const focused = await page.evaluate(async (secondTryMs) => {
      const find = () =>
        [...document.querySelectorAll<HTMLButtonElement>("[data-slot=drawer] button")].find((b) => b.textContent === "Delete");
      const inConfirmation = () => document.activeElement?.closest("[role=alertdialog]") != null;
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      while (find() === undefined) await frame();
      find()?.click();
      while (!inConfirmation()) await frame();
      await new Promise((resolve) => setTimeout(resolve, secondTryMs + 1));
      return inConfirmation();
    }, DRAWER_SECOND_FOCUS_TRY_MS);
    expect(focused).toBe(true);
    await page.getByRole("alertdialog").getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("alertdialog").waitFor({ state: "detached" });
    await page.keyboard.press("Escape");
    await drawer().waitFor({ state: "detached" });
  });
});

// path, title, noun, list key of the service, whether the page has default buttons
const PAGES: [string, string, string, string, boolean][] = [
  ["locations", "Locations", "location", "locations", true],
  ["conditions", "Conditions", "condition", "conditions", true],
  ["statuses", "Statuses", "status", "statuses", true],
  ["borrowers", "Borrowers", "borrower", "borrowers", false],
  ["acquisition-types", "Acquisition Types", "acquisition type", "acquisition_types", false],
  ["warranty-types", "Warranty Types", "warranty type", "warranty_types", false],
  ["identifier-types", "Identifier Types", "identifier type", "identifier_types", false],
];

describe.each(PAGES)("the %s page", (path, title, noun, plural, defaults) => {
  const listPath = () => `/api/v1/databases/${databaseId()}/${plural}`;

  it("creates with Shift+N, renames, and sends a case-only rename", async () => {
    await openPage(path, title);
    await page.keyboard.press("Shift+N");
    const name = page.locator(`#create-${path}-name`);
    await expect.poll(() => name.evaluate((el) => el === document.activeElement)).toBe(true);
    // Shift+N typed in the field is text, not the shortcut.
    await page.keyboard.type("  Shed  ");
    await page.getByRole("button", { name: `Create ${noun}` }).click();
    await seeFlash(page, `Created ${noun}`, "Shed");
    const row = page.getByRole("button", { name: /^Shed/ });
    await row.click();
    await drawer().getByRole("heading", { name: `Edit ${noun}` }).waitFor();
    await page.locator(`#edit-${path}-name`).fill("Shed 2");
    await page.getByRole("button", { name: "Save changes" }).click();
    await seeFlash(page, `Saved ${noun}`, "Shed 2");
    await page.getByRole("button", { name: /^Shed 2/ }).click();
    await page.locator(`#edit-${path}-name`).fill("shed 2");
    const patch = page.waitForRequest((r) => r.method() === "PATCH" && /\/\d+$/.test(new URL(r.url()).pathname));
    await page.getByRole("button", { name: "Save changes" }).click();
    expect((await patch).postDataJSON()).toEqual({ properties: { name: "shed 2" } });
    await seeFlash(page, `Saved ${noun}`, "shed 2");
  });

  it("deletes with the texts for one and for several", async () => {
    await openPage(path, title);
    // The count comes from the list answer; the answer says 2 for the plural forms.
    for (const [count, singular] of [[1, true], [2, false]] as const) {
      await page.route(`**${listPath()}`, async (route) => {
        const answer = await route.fetch();
        const json = await answer.json();
        for (const record of json[plural]) {
          for (const key of ["items_count", "acquisitions_count", "warranties_count", "identifiers_count"]) {
            if (key in record) record[key] = count;
          }
        }
        await route.fulfill({ response: answer, json });
      });
      await page.reload();
      await page.getByRole("button", { name: /^shed 2/ }).click();
      await drawer().getByRole("button", { name: "Delete" }).click();
      const confirm = page.getByRole("alertdialog");
      await confirm.getByText('Delete "shed 2"?').waitFor();
      const text = (await confirm.locator("[data-slot=alert-dialog-description]").textContent()) ?? "";
      if (path === "borrowers") expect(text).toBe("This can't be undone.");
      else expect(text.startsWith(`${count} `)).toBe(true);
      if (path !== "borrowers") expect(/ (is|uses) /.test(text)).toBe(singular);
      await page.unroute(`**${listPath()}`);
      if (singular) {
        await confirm.getByRole("button", { name: "Cancel" }).click();
        await confirm.waitFor({ state: "detached" });
        await drawer().getByRole("button", { name: "Cancel" }).click();
        await drawer().waitFor({ state: "detached" });
      } else {
        await confirm.getByRole("button", { name: `Delete ${noun}` }).click();
        await seeFlash(page, `Deleted ${noun}`, "shed 2");
      }
    }
    await expect.poll(() => page.getByRole("button", { name: /^shed 2/ }).count()).toBe(0);
  });

  it("shows the create fallback when the connection drops", async () => {
    await openPage(path, title);
    await page.getByRole("button", { name: `New ${noun}` }).click();
    await page.locator(`#create-${path}-name`).fill("Cut off");
    // Dropped in the browser: Chromium sends a request again on another kept-alive connection when
    // one closes without an answer, as many times as it has such connections open.
    await page.route(`**${listPath()}`, (route) =>
      route.request().method() === "POST" ? route.abort("connectionreset") : route.continue(),
    );
    await page.getByRole("button", { name: `Create ${noun}` }).click();
    await drawer().getByText(`Couldn't create ${noun}.`).waitFor();
    await page.unroute(`**${listPath()}`);
    await page.keyboard.press("Escape");
    await drawer().waitFor({ state: "detached" });
  });

  it.runIf(defaults)("makes and removes the default, with every Make default disabled meanwhile", async () => {
    await openPage(path, title);
    for (const name of ["First", "Second"]) {
      await page.getByRole("button", { name: `New ${noun}` }).click();
      await page.locator(`#create-${path}-name`).fill(name);
      await page.getByRole("button", { name: `Create ${noun}` }).click();
      await seeFlash(page, `Created ${noun}`, name);
    }
    const row = (name: string) => page.getByRole("listitem").filter({ has: page.getByRole("button", { name: new RegExp(`^${name}`) }) });
    const firstId = await page.evaluate(async ([url, name]) => {
      const answer = await (await fetch(url!, { credentials: "include" })).json();
      return answer[Object.keys(answer)[0]!].find((r: { name: string }) => r.name === name).id as number;
    }, [`${site.api}${listPath()}`, "First"]);
    const patch = await holdNext(page, "PATCH", `/api/v1/${plural}/${firstId}/default`);
    await row("First").getByRole("button", { name: "Make default" }).click();
    await patch.arrived;
    const makeButtons = page.getByRole("button", { name: "Make default" });
    await expect.poll(async () => (await makeButtons.evaluateAll((els) => els.map((el) => (el as HTMLButtonElement).disabled))).every(Boolean)).toBe(true);
    const defaultsEnabled = await page
      .getByRole("button", { name: `Remove default ${noun}` })
      .evaluateAll((els) => els.map((el) => !(el as HTMLButtonElement).disabled));
    expect(defaultsEnabled.every(Boolean)).toBe(true);
    await patch.release();
    await seeFlash(page, `Updated default ${noun}`, "First");
    await row("First").getByRole("button", { name: `Remove default ${noun}` }).click();
    await seeFlash(page, `Removed default ${noun}`, "First");
    await row("First").getByRole("button", { name: "Make default" }).waitFor();
  });
});

describe("refusals of the service", () => {
  it.each([
    ["warranty-types", "Warranty Types", "Manufacturer", "warranty type", "Remove the warranties of this type before deleting it."],
    ["borrowers", "Borrowers", "Ben", "borrower", "This borrower still has an item on loan. Mark it as returned first."],
  ])("deleting a %s in use shows the service's sentence", async (path, title, name, noun, sentence) => {
    await openPage(path, title);
    await page.getByRole("button", { name: new RegExp(`^${name}`) }).click();
    await drawer().getByRole("button", { name: "Delete" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: `Delete ${noun}` }).click();
    await drawer().getByText(sentence).waitFor();
    await page.keyboard.press("Escape");
  });
});

// A 1 × 1 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==",
  "base64",
);

describe("sources", () => {
  it("uploads a logo, shows it in the row, and removes it", async () => {
    await openPage("sources", "Sources");
    await page.getByRole("button", { name: "New source" }).click();
    await page.locator("#create-source-name").fill("Logo Shop");
    await page.locator("#create-source-logo").setInputFiles({ name: "shop.png", mimeType: "image/png", buffer: PNG });
    await drawer().getByText("Logo uploaded", { exact: true }).waitFor();
    await drawer().getByText("shop.png").waitFor();
    await page.getByRole("button", { name: "Create source" }).click();
    await seeFlash(page, "Created source", "Logo Shop");
    const row = page.getByRole("button", { name: /^Logo Shop/ });
    const logo = row.locator("img");
    await expect.poll(() => logo.evaluate((img) => (img as HTMLImageElement).complete && (img as HTMLImageElement).naturalWidth)).toBe(1);
    const src = (await logo.getAttribute("src"))!;
    expect(new URL(src).port).toBe(String(site.service.port));
    expect(new URL(src).pathname.startsWith("/files/")).toBe(true);

    await row.click();
    await drawer().getByText("Current logo", { exact: true }).waitFor();
    await drawer().getByRole("button", { name: "Remove current logo" }).click();
    await drawer().getByText("Logo will be removed", { exact: true }).waitFor();
    const patch = page.waitForRequest((r) => r.method() === "PATCH" && r.url().includes("/sources/"));
    await page.getByRole("button", { name: "Save changes" }).click();
    expect((await patch).postDataJSON()).toEqual({ properties: { name: "Logo Shop", type: null, logo: null } });
    await seeFlash(page, "Saved source", "Logo Shop");
    await page.getByRole("button", { name: /^Logo Shop/ }).getByText("L", { exact: true }).waitFor();
    expect((await page.request.get(src)).status()).toBe(404);
  });
});
