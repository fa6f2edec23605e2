// The main screens checked by axe-core with the WCAG 2.0–2.2 A and AA rules, in both palettes and at
// two window sizes, in Chromium against the local service with the large seed. Each screen is
// checked once it has settled: its data loaded, no loader shown and no transition running.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { png } from "../../test-support/png.mjs";
import { axeViolations, type Allowance } from "./axe";
import { untilStill } from "./focus-contrast";
import { adaOnLargeSeedForFile, archiveItemWithWarrantyExpiringSoon, signedIn, type SignedIn } from "./items-site";

const ada = adaOnLargeSeedForFile();

// Findings that the screens' own fixed colours and names force, each with the reason it stays.
const ALLOWANCES: Allowance[] = [
  {
    rule: "color-contrast",
    selector: "*",
    pairs: ["#7b7163/#fbf6e9"],
    why: "the muted text token on the page background token (4.43:1): descriptions, breadcrumbs, labels and the account menu's database name on the page are muted text",
  },
  {
    rule: "color-contrast",
    selector: "[data-slot=button].bg-primary, [data-slot=button].bg-primary *",
    why: "the default button: primary-foreground on primary (2.76:1, 2.5:1 hovered)",
  },
  {
    rule: "color-contrast",
    selector: "[data-slot=button], [data-slot=button] *",
    pairs: ["#e23b2c/#fae7de", "#f25946/#4b2f34"],
    why: "the destructive button: destructive text on its 10 % tint (20 % in the dark palette)",
  },
  {
    rule: "color-contrast",
    selector: "[data-slot=badge][data-variant=soft-primary], [data-slot=badge][data-variant=soft-primary] *",
    pairs: ["#f8674e/#fbe8d9", "#f8674e/#fdebe2"],
    why: "the soft primary badge: primary on its 10 % tint",
  },
  {
    rule: "color-contrast",
    selector: "[data-slot=badge][data-variant=soft-accent], [data-slot=badge][data-variant=soft-accent] *",
    pairs: ["#8c90dc/#2c3041"],
    why: "the soft accent badge: accent on its 10 % tint, on the card of the dark palette (4.44:1)",
  },
  {
    rule: "color-contrast",
    selector: "[data-slot=alert] *",
    pairs: ["#787bc8/#edebed", "#797dbd/#2c3041"],
    why: "the info notice: accent text at 80 % for its description on the soft accent tint",
  },
  {
    rule: "color-contrast",
    selector: "[aria-label='Account menu'] *, [data-slot=date-picker] *",
    pairs: ["#7b7163/#f4f0e4"],
    why: "muted text on the muted colour: the account menu's database name while its trigger is hovered or focused, and an empty date field's placeholder on the input colour",
  },
  {
    rule: "label-content-name-mismatch",
    selector: "[aria-label='Add new item']",
    why: "the top bar's Add item button is named \"Add new item\"",
  },
];

interface Ids {
  home: number;
  archive: number;
  /** An item of the archive with a warranty, identifiers and three images. */
  item: number;
}

/** Waits until nothing loads and no transition or finite animation runs. */
async function settle(page: Page): Promise<void> {
  await page.waitForLoadState("networkidle");
  await page.locator("[data-slot=page-loader]").first().waitFor({ state: "detached" });
  await untilStill(page);
}

const drawerOpen = (page: Page, name: string | RegExp) =>
  page.getByRole("dialog", { name }).and(page.locator("[data-slot=drawer][data-state=open]")).waitFor();

async function openItems(page: Page, ids: Ids, view: "Table view" | "Card view") {
  await page.goto(`/databases/${ids.archive}/items`);
  await page.locator("[data-item-row-id]").first().waitFor();
  const toggle = page.getByRole("group", { name: "View mode" }).getByRole("button", { name: view });
  if ((await toggle.getAttribute("aria-pressed")) !== "true") await toggle.click();
  await page.locator(view === "Card view" ? "[data-slot=item-card-grid]" : "[data-slot=item-table]").waitFor();
}

async function openWizard(page: Page, ids: Ids, steps: number) {
  await page.goto(`/databases/${ids.home}`);
  await page.getByRole("region", { name: "Database summary" }).waitFor();
  await page.locator("body").press("n");
  const wizard = page.getByRole("dialog", { name: /^Add item/ });
  await wizard.getByRole("option", { name: "Book" }).waitFor();
  if (steps === 1) return;
  await wizard.getByRole("option", { name: "Book" }).click();
  await wizard.getByLabel("Search or title").fill("A book to check");
  for (let step = 2; step < steps; step += 1) await wizard.getByRole("button", { name: "Continue" }).click();
  if (steps === 4) await wizard.getByRole("combobox", { name: "Status", exact: true }).waitFor();
}

async function openSettings(page: Page, ids: Ids, path: string, title: string, level = 1) {
  await page.goto(`/databases/${ids.home}/settings${path}`);
  await page.getByRole("heading", { name: title, level }).waitFor();
}

const SCREENS: { screen: string; open: (page: Page, ids: Ids) => Promise<void>; within?: string }[] = [
  { screen: "the database list", open: async (page) => void (await page.goto("/databases"), await page.getByRole("heading", { name: "Pick a database." }).waitFor()) },
  {
    screen: "the dashboard",
    open: async (page, ids) => {
      await page.goto(`/databases/${ids.archive}`);
      await page.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/).waitFor();
    },
  },
  { screen: "the items table", open: (page, ids) => openItems(page, ids, "Table view") },
  {
    screen: "the items table with a selected row",
    open: async (page, ids) => {
      await openItems(page, ids, "Table view");
      await page.locator("[data-item-row-id] input[type=checkbox]").first().check();
    },
  },
  { screen: "the item cards", open: (page, ids) => openItems(page, ids, "Card view") },
  {
    screen: "the item cards with a selected card",
    open: async (page, ids) => {
      await openItems(page, ids, "Card view");
      await page.locator("[data-item-row-id] input[type=checkbox]").first().check();
    },
  },
  {
    screen: "the item details",
    open: async (page, ids) => {
      await page.goto(`/databases/${ids.archive}/items/${ids.item}`);
      await page.getByRole("heading", { level: 1 }).waitFor();
      await page.getByRole("button", { name: "View larger image" }).waitFor();
    },
  },
  {
    screen: "the image lightbox",
    open: async (page, ids) => {
      await page.goto(`/databases/${ids.archive}/items/${ids.item}`);
      await page.getByRole("button", { name: "View larger image" }).click();
      await page.getByRole("dialog", { name: "Image preview" }).getByText("1 / 3").waitFor();
      await page.keyboard.press("Tab");
    },
    // The page under it cannot be reached while it is shown; it is checked as the item details.
    within: "[data-slot=image-lightbox]",
  },
  { screen: "the wizard's category step", open: (page, ids) => openWizard(page, ids, 1) },
  { screen: "the wizard's details step", open: (page, ids) => openWizard(page, ids, 2) },
  { screen: "the wizard's acquisition step", open: (page, ids) => openWizard(page, ids, 3) },
  { screen: "the wizard's identity step", open: (page, ids) => openWizard(page, ids, 4) },
  {
    screen: "the account menu",
    open: async (page, ids) => {
      await page.goto(`/databases/${ids.home}`);
      await page.getByRole("button", { name: "Account menu" }).click();
      await page.getByRole("menuitem", { name: "User settings" }).waitFor();
    },
  },
  {
    screen: "the user settings",
    open: async (page, ids) => {
      await page.goto(`/databases/${ids.home}`);
      await page.getByRole("button", { name: "Account menu" }).click();
      await page.getByRole("menuitem", { name: "User settings" }).click();
      await drawerOpen(page, "User settings");
    },
  },
  {
    screen: "the keyboard shortcuts",
    open: async (page, ids) => {
      await page.goto(`/databases/${ids.home}`);
      await page.getByRole("region", { name: "Database summary" }).waitFor();
      await page.locator("body").press("?");
      await page.getByRole("dialog", { name: "Keyboard shortcuts" }).waitFor();
    },
  },
  { screen: "the settings overview", open: (page, ids) => openSettings(page, ids, "", "Database", 2) },
  { screen: "the general settings", open: (page, ids) => openSettings(page, ids, "/general", "General Settings") },
  {
    screen: "the general settings drawer",
    open: async (page, ids) => {
      await openSettings(page, ids, "/general", "General Settings");
      await page.getByRole("button", { name: "Edit settings" }).click();
      await drawerOpen(page, /./);
    },
  },
  { screen: "a reference list", open: (page, ids) => openSettings(page, ids, "/locations", "Locations") },
  { screen: "the sources", open: (page, ids) => openSettings(page, ids, "/sources", "Sources") },
  {
    screen: "the new source drawer",
    open: async (page, ids) => {
      await openSettings(page, ids, "/sources", "Sources");
      await page.getByRole("button", { name: "New source" }).click();
      await drawerOpen(page, "New source");
    },
  },
  { screen: "the assignees", open: (page, ids) => openSettings(page, ids, "/assignees", "Assignees") },
  { screen: "the members", open: (page, ids) => openSettings(page, ids, "/members", "Members") },
  { screen: "the exports", open: (page, ids) => openSettings(page, ids, "/exports", "Exports") },
];

const ids = {} as Ids;

beforeAll(async () => {
  const { page } = ada.session;
  const headers = { Origin: ada.site.base };
  const api = `${ada.site.api}/api/v1`;
  const itemId = await archiveItemWithWarrantyExpiringSoon(ada);
  const images = [];
  for (const [index, colour] of ([[200, 80, 40], [40, 120, 200], [60, 160, 90]] as const).entries()) {
    const data = png(48, 32, colour).toString("base64");
    const answer = await page.request.post(`${api}/databases/${ada.archive}/uploads`, {
      headers,
      data: { file: { filename: `view-${index + 1}.png`, content_type: "image/png", data } },
    });
    images.push({ signed_id: (await answer.json()).upload.signed_id, ...(index === 0 ? { primary: true } : {}) });
  }
  const patched = await page.request.patch(`${api}/items/${itemId}`, { headers, data: { properties: { images } } });
  if (!patched.ok()) throw new Error(`adding images failed: ${await patched.text()}`);
  Object.assign(ids, { home: ada.home, archive: ada.archive, item: itemId });
}, 120_000);

describe.each([
  { scheme: "light", width: 1280, height: 860 },
  { scheme: "dark", width: 1280, height: 860 },
  { scheme: "light", width: 960, height: 640 },
  { scheme: "dark", width: 960, height: 640 },
] as const)("axe-core in the $scheme palette at $width×$height", ({ scheme, width, height }) => {
  let session: SignedIn;
  beforeAll(async () => {
    session = await signedIn(ada.site, "ada@example.test", { width, height }, scheme);
  }, 120_000);
  afterAll(async () => {
    await session?.context.close();
  });

  it.each(SCREENS)("finds nothing on $screen", async ({ open, within }) => {
    const { page } = session;
    await open(page, ids);
    await settle(page);
    expect(await axeViolations(page, ALLOWANCES, within)).toEqual([]);
  });
});
