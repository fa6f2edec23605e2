// Bulk edit on the items page in Chromium against the local service: chosen by keyboard, with the
// conflict notice, and the list fresh after the update.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { databaseId, signedIn, startItemsSite, type ItemsSite } from "./items-site";

let site: ItemsSite;
let session: Awaited<ReturnType<typeof signedIn>>;
let home: number;

beforeAll(async () => {
  site = await startItemsSite({ seed: "test" });
  session = await signedIn(site, "ada@example.test");
  home = await databaseId(session.page, site.api, "Ada's home");
}, 180_000);
afterAll(async () => {
  await session?.context.close();
  await site?.close();
});

describe("bulk edit", () => {
  it("clears the location and adds a tag on three items", async () => {
    const { page } = session;
    await page.goto(`/databases/${home}/items`);
    await page.locator("[data-item-row-id]").nth(2).waitFor();
    await page.getByRole("checkbox", { name: "Select all visible items" }).click();
    const bar = page.getByRole("region", { name: "Bulk actions" });
    expect(await bar.innerText()).toContain("3 items selected");
    await bar.getByRole("button", { name: "Bulk edit" }).focus();
    await page.keyboard.press("Enter");
    const drawer = page.getByRole("dialog", { name: "Bulk edit items" });
    await drawer.getByText("3 items selected.").waitFor();
    const apply = drawer.getByRole("button", { name: "Apply changes" });
    expect(await apply.isDisabled()).toBe(true);

    // Enter in an open picker list chooses the option and submits nothing.
    const location = drawer.getByRole("combobox", { name: "Location" });
    await location.focus();
    await page.keyboard.press("ArrowDown");
    await drawer.getByRole("option", { name: "Clear" }).waitFor();
    await page.keyboard.press("Enter");
    expect(await location.inputValue()).toBe("Clear");
    expect(await drawer.isVisible()).toBe(true);
    // The picker keeps the focus after a choice.
    await expect.poll(() => location.evaluate((input) => input === document.activeElement)).toBe(true);

    await drawer.getByRole("combobox", { name: "Add tags" }).click();
    await page.keyboard.type("Garden");
    await page.keyboard.press("Enter");
    await drawer.getByRole("button", { name: "Remove Garden" }).waitFor();
    await page.keyboard.type("favourite");
    await page.keyboard.press("Enter");

    // Removing a tag that is also added is refused before anything is sent.
    await drawer.getByRole("combobox", { name: "Remove tags" }).click();
    await page.keyboard.type("favourite");
    await page.keyboard.press("Enter");
    await drawer.getByText("A tag cannot be added and removed in the same bulk update.").waitFor();
    expect(await apply.isDisabled()).toBe(true);
    await page.keyboard.press("Backspace");
    await drawer.getByText("A tag cannot be added and removed in the same bulk update.").waitFor({ state: "detached" });

    const sent = page.waitForRequest((request) => request.url().endsWith("/items/bulk_update"));
    await apply.click();
    const body = JSON.parse((await sent).postData() ?? "{}");
    expect(body.properties).toEqual({ location: null, tags: { add: ["Garden", "favourite"] } });
    expect(body.item_ids).toHaveLength(3);
    await page.getByText("Updated 3 items").waitFor();
    await drawer.waitFor({ state: "detached" });
    expect(await bar.count()).toBe(0);
    // The list is fetched again: no location left, and the cards carry the new tag.
    await expect.poll(() => page.locator("[data-item-row-id]").filter({ hasText: /Living room|Attic/ }).count()).toBe(0);
    await page.getByRole("button", { name: "Card view" }).click();
    await expect.poll(() => page.locator("[data-item-row-id]").filter({ hasText: "Garden" }).count()).toBe(3);
    await page.getByRole("button", { name: "Table view" }).click();
  });

  it("closes with Escape and keeps the selection", async () => {
    const { page } = session;
    await page.goto(`/databases/${home}/items`);
    await page.locator("[data-item-row-id]").nth(2).waitFor();
    await page.locator("[data-item-row-id]").first().getByRole("checkbox").click();
    const bar = page.getByRole("region", { name: "Bulk actions" });
    expect(await bar.innerText()).toContain("1 item selected");
    await bar.getByRole("button", { name: "Bulk edit" }).click();
    const drawer = page.getByRole("dialog", { name: "Bulk edit items" });
    await drawer.getByText("1 item selected.").waitFor();
    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached" });
    expect(await bar.innerText()).toContain("1 item selected");
    await bar.getByRole("button", { name: "Clear" }).click();
    expect(await bar.count()).toBe(0);
  });
});
