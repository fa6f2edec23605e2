// The items page in Chromium against the local service with the large seed: what each search sends,
// the filter drawer by keyboard, address parameters, saved views, the pager, the selection limit and
// the focus coming back to the opened item.
import { describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { png } from "../../test-support/png.mjs";
import { adaOnLargeSeedForFile, archiveItemWithWarrantyExpiringSoon, forceNext } from "./items-site";
import { flashShown } from "./flash";
import { strongChanges } from "./focus-contrast";

const SLOW = 90_000;
const ada = adaOnLargeSeedForFile();

/** Every search the page sends from now on, as its parsed query. */
function recordSearches(page: Page) {
  const queries: unknown[] = [];
  const onRequest = (request: Request) => {
    if (request.method() === "POST" && request.url().endsWith("/items/search")) queries.push(JSON.parse(request.postData() ?? "{}").query);
  };
  page.on("request", onRequest);
  return { queries, stop: () => page.off("request", onRequest) };
}

/** Opens the items page of a database with a clean tab state. */
async function openItems(page: Page, database: number, search = "") {
  await page.goto(`/databases/${database}`);
  await page.evaluate(() => sessionStorage.clear());
  await page.goto(`/databases/${database}/items${search}`);
}

const searchBox = (page: Page) => page.getByPlaceholder("Search items — press Enter to apply");
const chips = (page: Page) => page.locator("[data-slot=filter-chips] [data-slot=badge]");
const rowNames = (page: Page) => page.locator("[data-item-row-id] [data-slot=item-name]").allTextContents();
const settle = (page: Page) => page.waitForLoadState("networkidle");

describe("the items page", () => {
  it("sends the normal form on Enter and nothing while typing", async () => {
    const { page } = ada.session;
    await openItems(page, ada.home);
    await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
    const searches = recordSearches(page);
    await searchBox(page).click();
    await page.keyboard.type("  left  ");
    await settle(page);
    expect(searches.queries).toEqual([]);
    await page.keyboard.press("Enter");
    await page.getByRole("link", { name: /The Left Hand of Darkness/ }).waitFor();
    await settle(page);
    expect(JSON.stringify(searches.queries)).toBe(JSON.stringify([{ text: "left", filters: [], sort: "created_at_desc", page: 1, per_page: 50 }]));
    // Enter again with the same text searches nothing new.
    await page.keyboard.press("Enter");
    await settle(page);
    expect(searches.queries).toHaveLength(1);
    searches.stop();
  }, SLOW);

  it("builds a location filter by keyboard alone: one search, one chip", async () => {
    const { page } = ada.session;
    await openItems(page, ada.home);
    await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
    await settle(page);
    const searches = recordSearches(page);
    await page.keyboard.press("f");
    const drawer = page.getByRole("dialog", { name: "Item filters" });
    await drawer.waitFor();
    await page.keyboard.press("n");
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Field");
    await page.keyboard.type("locat");
    await expect.poll(() => page.getByPlaceholder("Search fields…").inputValue()).toBe("locat");
    await page.keyboard.press("Enter");
    await expect.poll(() => drawer.getByRole("button", { name: "Field" }).textContent()).toMatch(/Location/);
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Field");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Value");
    await page.keyboard.type("Attic");
    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
    await expect.poll(() => chips(page).allTextContents()).toEqual(["Location is Attic"]);
    await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
    await settle(page);
    expect(searches.queries).toHaveLength(1);
    expect((searches.queries[0] as { filters: unknown[] }).filters).toEqual([
      { field: "location_id", operator: "equals", value: expect.stringMatching(/^\d+$/) },
    ]);
    expect(await rowNames(page)).toEqual(["Lighthouse"]);
    searches.stop();
  }, SLOW);

  it("keeps every key typed into the field picker before its search field has the focus", async () => {
    const { page } = ada.session;
    await openItems(page, ada.home);
    await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
    await page.keyboard.press("f");
    await page.getByRole("dialog", { name: "Item filters" }).waitFor();
    await page.keyboard.press("n");
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Field");
    // Five keys in one task: the search field can only take the focus after them.
    await page.evaluate(() => {
      for (const key of "locat") {
        const target = document.activeElement ?? document.body;
        target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
      }
    });
    await expect.poll(() => page.getByPlaceholder("Search fields…").inputValue()).toBe("locat");
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Search fields");
    await page.keyboard.press("Escape");
  }, SLOW);

  it("filters on a category's property", async () => {
    const { page } = ada.session;
    await openItems(page, ada.home);
    await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
    await page.getByRole("button", { name: "Filters" }).click();
    const drawer = page.getByRole("dialog", { name: "Item filters" });
    await drawer.getByRole("button", { name: "Add filter" }).click();
    await drawer.getByRole("button", { name: "Field" }).click();
    await page.getByPlaceholder("Search fields…").fill("author");
    await page.getByRole("option", { name: "Author" }).click();
    await expect.poll(() => drawer.getByRole("button", { name: "Field" }).textContent()).toMatch(/Author/);
    await drawer.getByRole("textbox", { name: "Value" }).fill("le guin");
    await drawer.getByRole("button", { name: "Done" }).click();
    await expect.poll(() => chips(page).allTextContents()).toEqual(["Book -> Author contains le guin"]);
    await expect.poll(() => rowNames(page)).toEqual(["The Left Hand of Darkness"]);
  }, SLOW);

  it("takes a warranty filter from the address and leaves it with one replacing move", async () => {
    const { page } = ada.session;
    await openItems(page, ada.archive);
    await page.getByRole("navigation", { name: "Item list pages" }).waitFor();
    await searchBox(page).fill("ember");
    await page.keyboard.press("Enter");
    await settle(page);
    const before = await page.evaluate(() => history.length);
    await page.evaluate((path) => {
      history.pushState(history.state, "", path);
      dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
    }, `/databases/${ada.archive}/items?warranty=expiring_soon`);
    await page.waitForURL((url) => url.pathname.endsWith("/items") && url.search === "");
    await expect.poll(() => chips(page).allTextContents()).toEqual(["Warranty status is Expiring soon"]);
    await expect.poll(() => searchBox(page).inputValue()).toBe("");
    expect(await page.evaluate(() => history.length)).toBe(before + 1);
  }, SLOW);

  it("keeps a tag parameter that is not a number in the address", async () => {
    const { page } = ada.session;
    await openItems(page, ada.home, "?tag=12a");
    await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
    await settle(page);
    expect(new URL(page.url()).search).toBe("?tag=12a");
    await expect.poll(() => chips(page).count()).toBe(0);
  }, SLOW);

  it("saves, reloads, duplicates, updates and deletes a saved view", async () => {
    const { page } = ada.session;
    await openItems(page, ada.home);
    await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
    await page.getByRole("combobox", { name: "Sort items" }).selectOption("name_asc");
    await searchBox(page).fill("  the  ");
    const menuButton = page.getByRole("button", { name: "All items" });
    await menuButton.click();
    await page.getByRole("menuitem", { name: "Save current as…" }).click();
    const dialog = page.getByRole("dialog", { name: "Save item filter" });
    await dialog.getByLabel("Name").fill("  Books A-Z  ");
    await dialog.getByRole("button", { name: "Save filter" }).click();
    await flashShown(page, ["Saved filter", "Books A-Z"]);
    await page.getByRole("button", { name: "Books A-Z" }).waitFor();

    await page.reload();
    await page.getByRole("button", { name: "Books A-Z" }).click();
    await page.getByRole("menuitem", { name: "Duplicate “Books A-Z”" }).click();
    const duplicate = page.getByRole("dialog", { name: "Duplicate item filter" });
    await expect.poll(() => duplicate.getByLabel("Name").inputValue()).toBe("Books A-Z copy");
    await duplicate.getByRole("button", { name: "Save filter" }).click();
    await page.getByRole("button", { name: "Books A-Z copy" }).waitFor();

    await page.getByRole("combobox", { name: "Sort items" }).selectOption("name_desc");
    await page.getByRole("button", { name: "Books A-Z copy" }).click();
    await page.getByRole("menuitem", { name: "Update “Books A-Z copy”" }).click();
    await flashShown(page, ["Updated filter"]);

    const saved = await page.evaluate(async (url) => (await fetch(url, { credentials: "include" })).json(), `${ada.site.api}/api/v1/databases/${ada.home}/item_filters`);
    expect(saved.item_filters.map((view: { name: string; definition: unknown }) => [view.name, view.definition])).toEqual([
      ["Books A-Z", { text: "the", filters: [], sort: "name_asc" }],
      // The reload took the applied text, empty: the typed text was never applied.
      ["Books A-Z copy", { text: "", filters: [], sort: "name_desc" }],
    ]);

    await forceNext(ada.site, {
      path: `/api/v1/item_filters/${saved.item_filters[1].id}`,
      method: "PATCH",
      status: 403,
      body: { error: { code: "forbidden", description: "Forbidden.", detail: { message: "Only the member who saved this filter or the owner of the database can change it." } } },
    });
    await page.getByRole("button", { name: "Books A-Z copy" }).click();
    await page.getByRole("menuitem", { name: "Update “Books A-Z copy”" }).click();
    await flashShown(
      page,
      ["Couldn't update filter", "Only the member who saved this filter or the owner of the database can change it."],
      "error",
    );

    await page.getByRole("button", { name: "Books A-Z copy" }).click();
    await page.getByRole("menuitem", { name: "Delete “Books A-Z copy”" }).click();
    const confirm = page.getByRole("alertdialog", { name: "Delete this item filter?" });
    await expect.poll(() => confirm.textContent()).toContain("Books A-Z copy will be removed for everyone in this database.");
    await confirm.getByRole("button", { name: "Delete filter" }).click();
    await flashShown(page, ["Deleted filter"]);
    await page.getByRole("button", { name: "All items" }).waitFor();
    // The criteria stay on screen.
    await expect.poll(() => page.getByRole("combobox", { name: "Sort items" }).inputValue()).toBe("name_desc");
  }, SLOW);

  it("pages through the large database, and a stored page past the end moves to the last page", async () => {
    const { page } = ada.session;
    await openItems(page, ada.archive);
    const pager = page.getByRole("navigation", { name: "Item list pages" });
    await page.getByText("Showing 1-50 of 5000").waitFor();
    await expect.poll(() => pager.getByRole("button").allTextContents()).toEqual(["Previous", "1", "2", "100", "Next"]);
    await pager.getByRole("button", { name: "100", exact: true }).click();
    await page.getByText("Showing 4951-5000 of 5000").waitFor();
    await page.getByRole("combobox", { name: "Rows per page" }).selectOption("100");
    await page.getByText("Showing 1-100 of 5000").waitFor();

    await page.evaluate((key) => {
      sessionStorage.setItem(key, JSON.stringify({ searchText: "ember", filters: [], sort: "created_at_desc", page: 40, perPage: 25, selectedFilterId: "all", viewMode: "table" }));
    }, `trovena:items-state:${ada.archive}`);
    await page.reload();
    await page.getByText("Showing 226-250 of 250").waitFor();
    await expect.poll(() => pager.getByRole("button", { name: "10", exact: true }).getAttribute("aria-current")).toBe("page");
  }, SLOW);

  it("keeps the selection across pages up to its limit", async () => {
    const { page } = ada.session;
    await openItems(page, ada.archive);
    await page.getByRole("combobox", { name: "Rows per page" }).selectOption("25");
    await page.getByText("Showing 1-25 of 5000").waitFor();
    await page.getByRole("checkbox", { name: "Select all visible items" }).click();
    await page.getByRole("navigation", { name: "Item list pages" }).getByRole("button", { name: "2", exact: true }).click();
    await page.getByText("Showing 26-50 of 5000").waitFor();
    const header = page.getByRole("checkbox", { name: "Select all visible items" });
    await header.click();
    await expect.poll(() => page.getByRole("checkbox", { name: "Deselect all visible items" }).isChecked()).toBe(true);
    await page.getByRole("navigation", { name: "Item list pages" }).getByRole("button", { name: "3", exact: true }).click();
    await page.getByText("Showing 51-75 of 5000").waitFor();
    const first = page.locator("[data-item-row-id]").first().getByRole("checkbox");
    await first.click();
    await flashShown(page, ["Selection limit reached", "at most 50 items"]);
    await expect.poll(() => first.isChecked()).toBe(false);
    await page.getByRole("navigation", { name: "Item list pages" }).getByRole("button", { name: "1", exact: true }).click();
    await expect.poll(() => page.getByRole("checkbox", { name: "Deselect all visible items" }).isChecked()).toBe(true);
    // The sort starts a new selection.
    await page.getByRole("combobox", { name: "Sort items" }).selectOption("name_asc");
    await expect.poll(() => page.getByRole("checkbox", { name: "Select all visible items" }).isChecked()).toBe(false);
  }, SLOW);

  it("moves through the row boxes by Tab and toggles them with Space and x, not Enter", async () => {
    const { page } = ada.session;
    await openItems(page, ada.home);
    await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
    const rows = page.locator("[data-item-row-id]");
    const box = (row: number) => rows.nth(row).getByRole("checkbox");
    const header = page.locator("[data-slot=item-table] [data-slot=checkbox]").first();
    const focused = (locator: ReturnType<Page["locator"]>) => locator.evaluate((element) => element === document.activeElement);
    const mixed = () => header.evaluate((element) => (element as HTMLInputElement).indeterminate);
    const address = page.url();

    await header.focus();
    await page.keyboard.press("Tab");
    await expect.poll(() => focused(box(0))).toBe(true);
    await page.keyboard.press("Space");
    await expect.poll(() => box(0).isChecked()).toBe(true);
    expect(await rows.nth(0).getAttribute("data-selected")).toBe("");
    expect(await mixed()).toBe(true);
    await page.keyboard.press("Enter");
    await settle(page);
    expect(await box(0).isChecked()).toBe(true);
    expect(page.url()).toBe(address);

    // Box, link, next row's box; x on a box toggles its row like on its link.
    await page.keyboard.press("Tab");
    await expect.poll(() => focused(rows.nth(0).locator("a[data-item-id]"))).toBe(true);
    await page.keyboard.press("Tab");
    await expect.poll(() => focused(box(1))).toBe(true);
    await page.keyboard.press("x");
    await expect.poll(() => box(1).isChecked()).toBe(true);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    await expect.poll(() => focused(box(0))).toBe(true);
    await page.keyboard.press("Space");
    await expect.poll(() => box(0).isChecked()).toBe(false);
    expect(await mixed()).toBe(true);

    // Space on the mixed header selects every visible item; again, none.
    await header.focus();
    await page.keyboard.press("Space");
    await expect.poll(() => page.getByRole("checkbox", { name: "Deselect all visible items" }).isChecked()).toBe(true);
    expect(await mixed()).toBe(false);
    expect(await rows.evaluateAll((all) => all.every((row) => row.hasAttribute("data-selected")))).toBe(true);
    await page.keyboard.press("Space");
    await expect.poll(() => page.getByRole("checkbox", { name: "Select all visible items" }).isChecked()).toBe(false);
    expect(await rows.evaluateAll((all) => all.some((row) => row.hasAttribute("data-selected")))).toBe(false);
  }, SLOW);

  it("gives the opened item's link the focus again after Back, with its row highlighted until a key", async () => {
    const { page } = ada.session;
    await openItems(page, ada.archive);
    await page.getByRole("navigation", { name: "Item list pages" }).waitFor();
    await searchBox(page).click();
    await page.keyboard.press("ArrowDown");
    for (let i = 0; i < 11; i++) await page.keyboard.press("ArrowDown");
    const focusedId = await page.evaluate(() => document.activeElement?.getAttribute("data-item-id"));
    expect(focusedId).toMatch(/^\d+$/);
    await page.keyboard.press("Enter");
    await page.waitForURL(new RegExp(`/items/${focusedId}$`));
    // The details page in place of the list (its module loads first, with the list still shown).
    await page.locator("[data-slot=item-table]").waitFor({ state: "detached" });
    await page.goBack();
    await page.waitForURL((url) => url.pathname.endsWith("/items"));
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("data-item-id"))).toBe(focusedId);
    const row = page.locator(`[data-item-row-id="${focusedId}"]`);
    await expect.poll(() => row.getAttribute("class")).toMatch(/ring-2/);
    await page.keyboard.press("ArrowDown");
    await expect.poll(() => row.getAttribute("class")).not.toMatch(/ring-2/);
  }, SLOW);

  it("ends the restored row's highlight with a key pressed the moment the ring is drawn", async () => {
    const { page } = ada.session;
    await openItems(page, ada.home);
    const link = page.locator("a[data-item-id]").first();
    const id = await link.getAttribute("data-item-id");
    await link.focus();
    await page.keyboard.press("Enter");
    await page.waitForURL(new RegExp(`/items/${id}$`));
    await page.locator("[data-slot=item-table]").waitFor({ state: "detached" });
    // In the page, before the list is back: a key press as soon as a row shows the ring, before
    // anything else of the page can run.
    await page.evaluate(() => {
      const observer = new MutationObserver(() => {
        const lit = document.querySelector("[data-item-row-id].ring-2");
        if (!lit) return;
        observer.disconnect();
        (window as { __ringSeen?: string }).__ringSeen = lit.getAttribute("data-item-row-id") ?? "";
        document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Shift", bubbles: true }));
      });
      observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });
    });
    await page.goBack();
    await expect.poll(() => page.evaluate(() => (window as { __ringSeen?: string }).__ringSeen)).toBe(id);
    const row = page.locator(`[data-item-row-id="${id}"]`);
    await expect.poll(() => row.getAttribute("class")).not.toMatch(/ring-2/);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-item-id"))).toBe(id);
  }, SLOW);

  it("keeps Enter and Escape of the open calendar inside the drawer, and takes a typed date", async () => {
    const { page } = ada.session;
    await openItems(page, ada.home);
    await page.getByRole("link", { name: /Lighthouse/ }).waitFor();
    await page.keyboard.press("f");
    const drawer = page.getByRole("dialog", { name: "Item filters" });
    await drawer.waitFor();
    await page.keyboard.press("n");
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Field");
    await page.keyboard.press("c");
    await page.getByPlaceholder("Search fields…").fill("created");
    await page.keyboard.press("Enter");
    await drawer.getByRole("button", { name: /Value/ }).click();
    const calendar = page.getByRole("dialog", { name: "Choose date" });
    // Keys typed at once after the click land in the date field; Escape drops them with the calendar.
    for (let round = 0; round < 6; round++) {
      if (round > 0) await drawer.getByRole("button", { name: /Value/ }).click();
      await page.keyboard.type("2023-11-14");
      expect(await page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.value)).toBe("2023-11-14");
      await page.keyboard.press("Escape");
      await calendar.waitFor({ state: "detached" });
      await drawer.waitFor();
    }
    await drawer.getByRole("button", { name: /Value/ }).click();
    await page.keyboard.type("2023-11-1");
    await page.keyboard.press("Enter");
    // Not a date: the calendar stays and the drawer does not close.
    await calendar.waitFor();
    await page.keyboard.type("5");
    await page.keyboard.press("Enter");
    await calendar.waitFor({ state: "detached" });
    await drawer.waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => chips(page).allTextContents()).toEqual(["Created is 2023-11-15"]);
  }, SLOW);
  it("keeps a card's warranty badge as plain over a photo of the badge's own colour as over no photo, in both palettes", async () => {
    const { page } = ada.session;
    const headers = { Origin: ada.site.base };
    const api = `${ada.site.api}/api/v1`;
    const itemId = await archiveItemWithWarrantyExpiringSoon(ada);
    const setImages = async (images: unknown[]) => {
      const patched = await page.request.patch(`${api}/items/${itemId}`, { headers, data: { properties: { images } } });
      expect(patched.ok()).toBe(true);
    };
    const card = page.locator(`[data-item-row-id="${itemId}"]`);
    const badge = card.locator("[data-slot=badge][role=img]");
    /** The badge's pixels that change by 3:1 or more when its icon is hidden. */
    const iconShown = async () => {
      await page.goto(`/databases/${ada.archive}/items?warranty=expiring_soon`);
      const toggle = page.getByRole("group", { name: "View mode" }).getByRole("button", { name: "Card view" });
      await toggle.waitFor();
      if ((await toggle.getAttribute("aria-pressed")) !== "true") await toggle.click();
      await badge.waitFor();
      await settle(page);
      await page.waitForFunction(() => [...document.querySelectorAll("img")].every((image) => image.complete));
      const clip = (await badge.boundingBox())!;
      const on = await page.screenshot({ clip, animations: "disabled" });
      await badge.evaluate((element) => {
        for (const icon of element.children) (icon as HTMLElement).style.visibility = "hidden";
      });
      const off = await page.screenshot({ clip, animations: "disabled" });
      return strongChanges(page, on, off);
    };
    try {
      for (const scheme of ["light", "dark"] as const) {
        await page.emulateMedia({ colorScheme: scheme });
        await setImages([]);
        const overNoPhoto = await iconShown();
        expect(overNoPhoto).toBeGreaterThan(0);
        const colour = (await badge.evaluate((element) => getComputedStyle(element).color)).match(/\d+/g)!.slice(0, 3).map(Number) as [number, number, number];
        const upload = await page.request.post(`${api}/databases/${ada.archive}/uploads`, {
          headers,
          data: { file: { filename: "badge-colour.png", content_type: "image/png", data: png(48, 48, colour).toString("base64") } },
        });
        await setImages([{ signed_id: (await upload.json()).upload.signed_id, primary: true }]);
        const overPhoto = await iconShown();
        expect(overPhoto).toBeGreaterThanOrEqual(Math.floor(overNoPhoto * 0.9));
      }
    } finally {
      await page.emulateMedia({ colorScheme: "light" });
      await setImages([]);
      const toggle = page.getByRole("group", { name: "View mode" }).getByRole("button", { name: "Table view" });
      if ((await toggle.getAttribute("aria-pressed")) !== "true") await toggle.click();
    }
  }, SLOW);
});
