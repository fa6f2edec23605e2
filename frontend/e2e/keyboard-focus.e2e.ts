// Keyboard focus in Chromium against the local service: where the focus goes after an item is
// created, that the image preview keeps it and shows it, that the hidden file inputs show it on
// their labels, and that the wizard's category field tells which tile the keys have made active.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { png } from "../../test-support/png.mjs";
import { focusShownAround, untilStill } from "./focus-contrast";
import { databaseId, signedIn, startItemsSite, type ItemsSite, type SignedIn } from "./items-site";

let site: ItemsSite;
let session: SignedIn;
let home: number;
let lighthouse: number;

beforeAll(async () => {
  site = await startItemsSite({ seed: "test" });
  session = await signedIn(site, "ada@example.test", { width: 1280, height: 860 }, "light");
  const { page } = session;
  home = await databaseId(page, site.api, "Ada's home");
  const headers = { Origin: site.base };
  const api = `${site.api}/api/v1`;
  const found = await page.request.post(`${api}/databases/${home}/items/search`, {
    headers,
    data: { query: { text: "Lighthouse", filters: [], sort: "name_asc", page: 1, per_page: 1 } },
  });
  lighthouse = ((await found.json()).items as { id: number }[])[0]!.id;
  const images = [];
  for (const [index, colour] of ([[230, 230, 230], [40, 40, 40], [120, 90, 200]] as const).entries()) {
    const data = png(64, 48, colour).toString("base64");
    const answer = await page.request.post(`${api}/databases/${home}/uploads`, {
      headers,
      data: { file: { filename: `side-${index + 1}.png`, content_type: "image/png", data } },
    });
    images.push({ signed_id: (await answer.json()).upload.signed_id, ...(index === 0 ? { primary: true } : {}) });
  }
  const patched = await page.request.patch(`${api}/items/${lighthouse}`, { headers, data: { properties: { images } } });
  if (!patched.ok()) throw new Error(`adding images failed: ${await patched.text()}`);
}, 180_000);
afterAll(async () => {
  await session?.context.close();
  await site?.close();
});

const wizard = (page: Page) => page.getByRole("dialog", { name: /^Add item/ });

/** A description of the focused element: its accessible label or text, or "body". */
const focusedName = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return "body";
    return active.getAttribute("aria-label") ?? active.textContent?.trim() ?? active.tagName;
  });

async function openDashboard(page: Page) {
  await page.goto(`/databases/${home}`);
  await page.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/).waitFor();
}

/** Opens the wizard from the focused "Add new item" button by Enter; its category search has the focus. */
async function openWizardByKeyboard(page: Page) {
  await openDashboard(page);
  await page.getByRole("button", { name: "Add new item" }).focus();
  await page.keyboard.press("Enter");
  const search = wizard(page).getByLabel("Search categories");
  await expect.poll(() => search.evaluate((input) => input === document.activeElement)).toBe(true);
  return search;
}

/** Presses Tab until the focused element matches `selector`; false when that many presses never reach it. */
async function tabTo(page: Page, selector: string, most = 40): Promise<boolean> {
  for (let press = 0; press < most; press += 1) {
    await page.keyboard.press("Tab");
    if (await page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector)) return true;
  }
  return false;
}

describe("the add-item wizard by keyboard", () => {
  it("gives the focus back to the Add new item button once Create item has closed it", async () => {
    const { page } = session;
    await openWizardByKeyboard(page);
    await page.keyboard.type("Book");
    await page.keyboard.press("Enter");
    const name = wizard(page).getByLabel("Search or title");
    await expect.poll(() => name.evaluate((input) => input === document.activeElement)).toBe(true);
    await page.keyboard.type("Focus after creating");
    await wizard(page).getByRole("button", { name: "Continue" }).click();
    await wizard(page).getByRole("button", { name: "Continue" }).click();
    await wizard(page).getByRole("combobox", { name: "Status", exact: true }).waitFor();
    await wizard(page).getByRole("button", { name: "Create item" }).click();

    await page.getByRole("heading", { level: 1, name: "Focus after creating" }).waitFor();
    await page.locator("[data-slot=drawer]").waitFor({ state: "detached" });
    await expect.poll(() => focusedName(page)).toBe("Add new item");
  });

  it("names the tile the arrow keys made active as the category field's active option", async () => {
    const { page } = session;
    const search = await openWizardByKeyboard(page);
    const options = wizard(page).getByRole("listbox", { name: "Categories" }).getByRole("option");
    const names = await options.allInnerTexts();
    expect(names.length).toBeGreaterThan(3);
    const active = () =>
      search.evaluate((input) => {
        const option = document.getElementById(input.getAttribute("aria-activedescendant") ?? "");
        return option && { role: option.getAttribute("role"), text: option.textContent, selected: option.getAttribute("aria-selected") };
      });
    const selected = () => options.evaluateAll((all) => all.filter((o) => o.getAttribute("aria-selected") === "true").map((o) => o.textContent));

    expect(await active()).toEqual({ role: "option", text: names[0], selected: "true" });
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    expect(await active()).toEqual({ role: "option", text: names[2], selected: "true" });
    expect(await selected()).toEqual([names[2]]);

    await page.keyboard.press("Enter");
    await wizard(page).getByRole("heading", { name: `Add item: ${names[2]}` }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("alertdialog", { name: "Discard this item?" }).getByRole("button", { name: "Discard item" }).click();
    await wizard(page).waitFor({ state: "detached" });
  });
});

describe("the image preview by keyboard", () => {
  async function openLightbox(page: Page) {
    await page.goto(`/databases/${home}/items/${lighthouse}`);
    await page.getByRole("button", { name: "View larger image" }).click();
    const lightbox = page.getByRole("dialog", { name: "Image preview" });
    await lightbox.getByText("1 / 3").waitFor();
    await expect.poll(() => focusedName(page)).toBe("Close");
    return lightbox;
  }

  it.each(["Tab", "Shift+Tab"])("keeps %s among its own controls", async (key) => {
    const { page } = session;
    const lightbox = await openLightbox(page);
    const seen = new Set<string>();
    for (let press = 0; press < 7; press += 1) {
      await page.keyboard.press(key);
      expect(await lightbox.evaluate((layer) => layer.contains(document.activeElement))).toBe(true);
      seen.add(await focusedName(page));
    }
    expect([...seen].sort()).toEqual(["Close", "Next image", "Previous image"]);
    await page.keyboard.press("Escape");
    await lightbox.waitFor({ state: "detached" });
  });

  it("shows the focus on its controls at 3:1 or more in the light palette", async () => {
    const { page } = session;
    const lightbox = await openLightbox(page);
    for (const name of ["Next image", "Close", "Previous image"]) {
      expect(await tabTo(page, `[aria-label="${name}"]`, 4)).toBe(true);
      await untilStill(page);
      const shown = await focusShownAround(page, await page.evaluate(() => document.activeElement!.getBoundingClientRect().toJSON()));
      expect(shown.changed, name).toBeGreaterThanOrEqual(shown.needed);
    }
    await page.keyboard.press("Escape");
    await lightbox.waitFor({ state: "detached" });
  });
});

describe("file inputs hidden behind their labels", () => {
  const cases = [
    {
      field: "the wizard's Choose images",
      label: "Choose images",
      input: "item-image",
      open: async (page: Page) => {
        await openWizardByKeyboard(page);
        await page.keyboard.type("Book");
        await page.keyboard.press("Enter");
        await wizard(page).getByLabel("Search or title").fill("Images by keyboard");
        await wizard(page).getByRole("button", { name: "Continue" }).click();
        await wizard(page).getByRole("button", { name: "Continue" }).click();
        await wizard(page).getByRole("combobox", { name: "Status", exact: true }).waitFor();
      },
    },
    {
      field: "the new source's Choose logo",
      label: "Choose logo",
      input: "create-source-logo",
      open: async (page: Page) => {
        await page.goto(`/databases/${home}/settings/sources`);
        await page.getByRole("heading", { name: "Sources", level: 1 }).waitFor();
        await page.getByRole("button", { name: "New source" }).click();
        await page.locator("[data-slot=drawer][data-state=open]").waitFor();
      },
    },
    {
      field: "the edited source's Choose logo",
      label: "Choose logo",
      input: "edit-source-logo",
      open: async (page: Page) => {
        await page.goto(`/databases/${home}/settings/sources`);
        await page.getByRole("heading", { name: "Sources", level: 1 }).waitFor();
        await page.getByRole("button", { name: /Corner Books/ }).click();
        await page.locator("[data-slot=drawer][data-state=open]").waitFor();
      },
    },
  ];

  it.each(cases)("shows the focus of $field on its label at 3:1 or more", async ({ label, input, open }) => {
    const { page } = session;
    await open(page);
    expect(await tabTo(page, `#${input}`)).toBe(true);
    await untilStill(page);
    const box = (await page.locator(`label[for="${input}"]`, { hasText: label }).boundingBox())!;
    const shown = await focusShownAround(page, box);
    expect(shown.changed).toBeGreaterThanOrEqual(shown.needed);
    await page.goto("/databases");
  });
});

describe("the item cards by keyboard", () => {
  it.each(["light", "dark"] as const)("show the focus of each card's link at 3:1 or more in the %s palette", async (scheme) => {
    const { page } = session;
    await page.emulateMedia({ colorScheme: scheme });
    try {
      await page.goto(`/databases/${home}/items`);
      await page.locator("[data-item-row-id]").first().waitFor();
      const toggle = page.getByRole("group", { name: "View mode" }).getByRole("button", { name: "Card view" });
      if ((await toggle.getAttribute("aria-pressed")) !== "true") await toggle.click();
      const links = page.locator("[data-slot=item-card-grid] a[data-item-id]");
      await links.first().waitFor();
      await untilStill(page);
      const count = await links.count();
      expect(count).toBeGreaterThan(1);
      for (let index = 0; index < count; index += 1) {
        const id = await links.nth(index).getAttribute("data-item-id");
        expect(await tabTo(page, `[data-slot=item-card-grid] a[data-item-id="${id}"]`)).toBe(true);
        const shown = await focusShownAround(page, (await links.nth(index).boundingBox())!);
        expect(shown.changed, `card ${id}`).toBeGreaterThanOrEqual(shown.needed);
      }
    } finally {
      await page.emulateMedia({ colorScheme: "light" });
    }
  });
});
