// The add-item wizard in Chromium against the local service: a scanned ISBN looked up once and
// created with the defaults, a code without a match, a failed identifier retried without a second
// item, and the discard confirmation.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { databaseId, signedIn, startItemsSite, type ItemsSite } from "./items-site";

const NOW = "2026-12-16T10:00:00Z";
let site: ItemsSite;
let session: Awaited<ReturnType<typeof signedIn>>;
let home: number;

beforeAll(async () => {
  site = await startItemsSite({ seed: "test", now: NOW });
  session = await signedIn(site, "ada@example.test");
  await session.page.clock.setFixedTime(new Date(NOW));
  home = await databaseId(session.page, site.api, "Ada's home");
}, 180_000);
afterAll(async () => {
  await session?.context.close();
  await site?.close();
});

const wizard = (page: Page) => page.getByRole("dialog", { name: /^Add item/ });

async function api(page: Page, path: string, body?: unknown) {
  return page.evaluate(
    async ([url, payload]) =>
      (await fetch(url as string, payload === undefined ? { credentials: "include" } : { method: "POST", credentials: "include", headers: { "content-type": "application/json" }, body: JSON.stringify(payload) })).json(),
    [`${site.api}/api/v1${path}`, body] as const,
  );
}
const itemCount = async (page: Page) => ((await api(page, `/databases/${home}/items/search`, { query: { page: 1, per_page: 1 } })) as { total_count: number }).total_count;

/** Opens the wizard with N from the dashboard and scans a code into the category search. */
async function scan(page: Page, code: string) {
  await page.goto(`/databases/${home}`);
  await page.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/).waitFor();
  await page.locator("body").press("n");
  const search = wizard(page).getByLabel("Search categories");
  await expect.poll(() => search.evaluate((input) => input === document.activeElement)).toBe(true);
  await page.keyboard.type(code);
  await wizard(page).getByText("Detected Book").waitFor();
  await page.keyboard.press("Enter");
}

function recordLookups(page: Page) {
  const lookups: unknown[] = [];
  const onRequest = (request: Request) => {
    if (request.method() === "POST" && request.url().endsWith("/lookups")) lookups.push(JSON.parse(request.postData() ?? "{}"));
  };
  page.on("request", onRequest);
  return { lookups, stop: () => page.off("request", onRequest) };
}

describe("the add-item wizard", () => {
  it("looks a scanned ISBN up once and creates the item with the defaults", async () => {
    const { page } = session;
    const before = await itemCount(page);
    const recorded = recordLookups(page);
    await scan(page, "978-0-306-40615-7");
    const name = wizard(page).getByLabel("Search or title");
    await expect.poll(() => name.inputValue()).toBe("Signals and Noise");
    expect(await wizard(page).getByText("Filled from open library.").count()).toBe(1);
    expect(await wizard(page).getByRole("combobox", { name: "Author" }).inputValue()).toBe("Mara Quill");
    expect(await wizard(page).getByLabel("ISBN", { exact: true }).inputValue()).toBe("");
    expect(recorded.lookups).toEqual([{ properties: { term: "9780306406157", category: "book" } }]);
    // The wizard is a dialog over the dashboard, whose title stays.
    expect(await page.title()).toBe("Ada's home · Trovena");
    await expect.poll(() => wizard(page).getByRole("heading").first().innerText()).toContain("Add item: Signals and Noise");

    // Enter moves on from the name field and from a closed picker.
    await expect.poll(() => name.evaluate((input) => input === document.activeElement)).toBe(true);
    await page.keyboard.press("Enter");
    const type = wizard(page).getByRole("combobox", { name: "Acquisition type", exact: true });
    await expect.poll(() => type.evaluate((input) => input === document.activeElement)).toBe(true);
    await page.keyboard.press("Enter");
    const status = wizard(page).getByRole("combobox", { name: "Status", exact: true });
    await expect.poll(() => status.inputValue()).toBe("Active");
    expect(await wizard(page).getByRole("combobox", { name: "Location", exact: true }).inputValue()).toBe("Living room");
    expect(await wizard(page).getByRole("combobox", { name: "Owner", exact: true }).inputValue()).toBe("Ada");
    expect(await wizard(page).getByRole("combobox", { name: "Condition", exact: true }).inputValue()).toBe("Good");
    const row = wizard(page).getByRole("list", { name: "Identifiers" }).getByRole("listitem");
    expect(await row.count()).toBe(1);
    await expect.poll(() => row.getByRole("combobox").inputValue()).toBe("ISBN");
    expect(await row.getByPlaceholder("Value").inputValue()).toBe("9780306406157");
    await wizard(page).getByText("Primary image").waitFor();
    recorded.stop();

    await wizard(page).getByRole("button", { name: "Create item" }).click();
    await page.waitForURL((url) => /\/items\/\d+$/.test(url.pathname));
    await page.getByRole("heading", { name: "Signals and Noise" }).waitFor();
    await page.getByText("Created item").waitFor();
    const id = Number(new URL(page.url()).pathname.split("/").at(-1));
    const { item } = (await api(page, `/items/${id}`)) as { item: { status: { name: string }; identifiers: { identifier: string; identifier_type: { name: string } }[]; images: unknown[]; properties: { key: string; value: string }[] } };
    expect(item.status.name).toBe("Active");
    expect(item.identifiers.map((x) => `${x.identifier_type.name} ${x.identifier}`)).toEqual(["ISBN 9780306406157"]);
    expect(item.images).toHaveLength(1);
    expect(item.properties).toContainEqual({ key: "author", value: "Mara Quill" });
    expect(await itemCount(page)).toBe(before + 1);
  });

  it("moves a code without a match into its field", async () => {
    const { page } = session;
    await scan(page, "9781111111113");
    await wizard(page).getByText("No online match found. Moved to ISBN — fill in the rest manually.").waitFor();
    expect(await wizard(page).getByLabel("Search or title").inputValue()).toBe("");
    expect(await wizard(page).getByLabel("ISBN", { exact: true }).inputValue()).toBe("9781111111113");
    // Without a name the step does not move on.
    await wizard(page).getByRole("button", { name: "Continue" }).click();
    await wizard(page).getByText("Enter a name before continuing.").waitFor();

    // Escape after step 1 asks first; keeping on editing keeps everything.
    await page.keyboard.press("Escape");
    const confirm = page.getByRole("alertdialog", { name: "Discard this item?" });
    await confirm.getByText("The item has not been created yet. Closing now will lose the details you've entered.").waitFor();
    await confirm.getByRole("button", { name: "Keep editing" }).click();
    await confirm.waitFor({ state: "detached" });
    expect(await wizard(page).getByLabel("ISBN", { exact: true }).inputValue()).toBe("9781111111113");
    await page.keyboard.press("Escape");
    await confirm.getByRole("button", { name: "Discard item" }).click();
    await wizard(page).waitFor({ state: "detached" });
  });

  it("chooses with Enter in an open picker list without moving on", async () => {
    const { page } = session;
    await scan(page, "9780441478125");
    const nameField = wizard(page).getByLabel("Search or title");
    await expect.poll(() => nameField.inputValue()).toBe("The Left Hand of Darkness");
    // The field comes back with the lookup's answer and takes the focus at the next frame.
    await expect.poll(() => nameField.evaluate((input) => input === document.activeElement)).toBe(true);
    await page.keyboard.press("Enter");
    const type = wizard(page).getByRole("combobox", { name: "Acquisition type", exact: true });
    await expect.poll(() => type.evaluate((input) => input === document.activeElement)).toBe(true);
    await page.keyboard.press("ArrowDown");
    await wizard(page).getByRole("option", { name: "Purchase" }).waitFor();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect.poll(() => type.inputValue()).not.toBe("");
    expect(await wizard(page).locator('[aria-current="step"]').innerText()).toBe("Acquisition");
    // With the list closed, Enter moves on; with only a type chosen, Create item says what is missing.
    await page.keyboard.press("Enter");
    await wizard(page).getByRole("combobox", { name: "Status", exact: true }).waitFor();
    await wizard(page).getByRole("button", { name: "Create item" }).click();
    await wizard(page).getByText("Choose both an acquisition type and source, or skip acquisition.").waitFor();
    await wizard(page).getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("alertdialog", { name: "Discard this item?" }).getByRole("button", { name: "Discard item" }).click();
    await wizard(page).waitFor({ state: "detached" });
  });

  it("moves through the category grid by its measured columns", async () => {
    const { page } = session;
    await page.goto(`/databases/${home}`);
    await page.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/).waitFor();
    await page.locator("body").press("n");
    const search = wizard(page).getByLabel("Search categories");
    await expect.poll(() => search.evaluate((input) => input === document.activeElement)).toBe(true);
    const tiles = wizard(page).getByRole("listbox", { name: "Categories" }).getByRole("option");
    const active = () => tiles.evaluateAll((options) => options.findIndex((o) => o.hasAttribute("data-active")));
    const columns = () =>
      wizard(page).getByRole("listbox", { name: "Categories" }).evaluate((grid) => getComputedStyle(grid).gridTemplateColumns.split(" ").length);
    expect(await columns()).toBe(3);
    for (const [keyName, index] of [["ArrowRight", 1], ["ArrowDown", 4], ["ArrowLeft", 3], ["ArrowUp", 0], ["ArrowUp", 0]] as const) {
      await page.keyboard.press(keyName);
      expect(await active()).toBe(index);
    }
    // Below the small breakpoint the grid has two columns, and Down follows it.
    await page.setViewportSize({ width: 560, height: 860 });
    await expect.poll(columns).toBe(2);
    await page.keyboard.press("ArrowDown");
    await expect.poll(active).toBe(2);
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.keyboard.type("vinyl");
    await expect.poll(active).toBe(0);
    expect(await tiles.allInnerTexts()).toEqual(["Vinyl record"]);
    await page.keyboard.press("Escape");
    await wizard(page).waitFor({ state: "detached" });
  });

  it("retries a failed identifier without creating a second item", async () => {
    const { page } = session;
    const before = await itemCount(page);
    await scan(page, "9780441172719");
    await expect.poll(() => wizard(page).getByLabel("Search or title").inputValue()).toBe("Dune");
    await wizard(page).getByRole("button", { name: "Continue" }).click();
    await wizard(page).getByRole("button", { name: "Continue" }).click();
    await wizard(page).getByText("Primary image").waitFor();
    let failures = 1;
    await page.route("**/items/*/identifiers", async (route) => {
      if (failures-- > 0) await route.fulfill({ status: 500, contentType: "application/json", body: JSON.stringify({ error: { code: "server_error", description: "The identifier could not be saved." } }) });
      else await route.continue();
    });
    await wizard(page).getByRole("button", { name: "Create item" }).click();
    await wizard(page).getByText("The identifier could not be saved.").waitFor();
    expect(await itemCount(page)).toBe(before + 1);

    const creates: string[] = [];
    page.on("request", (request) => {
      if (request.method() === "POST") creates.push(new URL(request.url()).pathname);
    });
    await wizard(page).getByRole("button", { name: "Create item" }).click();
    await page.waitForURL((url) => /\/items\/\d+$/.test(url.pathname));
    await page.unroute("**/items/*/identifiers");
    expect(creates.filter((path) => path.endsWith(`/databases/${home}/items`))).toEqual([]);
    expect(creates.filter((path) => path.endsWith("/identifiers"))).toHaveLength(1);
    expect(await itemCount(page)).toBe(before + 1);
  });
});
