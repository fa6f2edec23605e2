// Gestures that land twice before the page has drawn the first one's effect, and answers that arrive
// after the user has moved on, in Chromium against the local service. The second gesture is sent in
// the same task as the first (two events dispatched by one script), and what counts is the service's
// own state afterwards.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { controlRequest } from "./admin-control";
import { flashShown, seeFlash } from "./flash";
import { holdNext } from "./held-request";
import { startSignedInSite, type SignedInSite } from "./signed-in-site";

let site: SignedInSite;
let page: Page;
let home: string;
let db: number;
const requests: Request[] = [];

const wizard = () => page.getByRole("dialog", { name: /^Add item/ });
const sent = (method: string, path: RegExp) =>
  requests.filter((request) => request.method() === method && path.test(new URL(request.url()).pathname)).length;
const isFocused = (locator: ReturnType<Page["locator"]>) => locator.evaluate((element) => element === document.activeElement);
// Lets the page run what an answer that has just arrived schedules, before the next step.
const nextFrame = () => page.evaluate(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve))));

async function api(path: string, method = "GET", body?: unknown): Promise<any> {
  return page.evaluate(
    async ({ url, method, body }) => {
      const init: RequestInit = { method, credentials: "include", headers: { Accept: "application/json", "Content-Type": "application/json" } };
      if (body !== undefined) init.body = JSON.stringify(body);
      const response = await fetch(url, init);
      return response.status === 204 ? null : response.json();
    },
    { url: `${site.api}/api/v1${path}`, method, body },
  );
}

/** Two clicks on the element in one task, as a double click that outruns the page's next render. */
const clickTwice = (locator: ReturnType<Page["locator"]>) =>
  locator.evaluate((element) => {
    (element as HTMLElement).click();
    (element as HTMLElement).click();
  });

async function openWizard() {
  await page.locator("body").press("n");
  const search = wizard().getByLabel("Search categories");
  await expect.poll(() => isFocused(search)).toBe(true);
  return search;
}

async function scan(code: string) {
  await openWizard();
  await page.keyboard.type(code);
  await wizard().getByText("Detected Book").waitFor();
  await page.keyboard.press("Enter");
}

async function discard() {
  await page.keyboard.press("Escape");
  await page.getByRole("alertdialog", { name: "Discard this item?" }).getByRole("button", { name: "Discard item" }).click();
  await wizard().waitFor({ state: "detached" });
}

/** Chooses the tool category with the keyboard and walks to the last step with `name`. */
async function toolToLastStep(name: string) {
  await page.keyboard.type("Tool");
  await wizard().getByRole("listbox", { name: "Categories" }).getByRole("option", { name: /^Tool/ }).waitFor();
  await page.keyboard.press("Enter");
  const nameField = wizard().locator("#item-name");
  await expect.poll(() => isFocused(nameField)).toBe(true);
  await page.keyboard.type(name);
  await wizard().getByRole("button", { name: "Continue" }).click();
  await wizard().getByRole("button", { name: "Continue" }).click();
  const status = wizard().getByRole("combobox", { name: "Status", exact: true });
  await expect.poll(() => status.inputValue()).toBe("Active");
}

const itemsNamed = async (name: string) =>
  ((await api(`/databases/${db}/items/search`, "POST", { query: { text: name, page: 1, per_page: 10 } })) as { items: { id: number; name: string }[] }).items.filter(
    (item) => item.name === name,
  );

beforeAll(async () => {
  site = await startSignedInSite();
  ({ page } = await site.newPage());
  page.on("request", (request) => requests.push(request));
  home = await site.openDatabase(page, "ada@example.test", /Ada's home/);
  db = Number(home.split("/").at(-1));
  await page.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/).waitFor();
}, 180_000);
afterAll(async () => {
  await site?.close();
});

describe("answers that arrive after the add-item wizard was closed", () => {
  it("never land in the next opening, which looks up its own scan and starts empty", async () => {
    const lookups = `/api/v1/databases/${db}/lookups`;
    // The first lookup is held until the wizard has been discarded and opened again.
    const oldLookup = await holdNext(page, "POST", lookups);
    await scan("9780441172719");
    await wizard().getByText("Looking up 9780441172719").waitFor();
    await oldLookup.arrived;
    await discard();

    // Opened again while the old lookup still runs: a new scan is looked up, and the old answer stays out.
    await scan("9780306406157");
    const nameField = wizard().getByLabel("Search or title");
    await expect.poll(() => nameField.inputValue()).toBe("Signals and Noise");
    await oldLookup.release();
    await (await (await oldLookup.arrived).response())?.finished();
    await nextFrame();
    expect(await nameField.inputValue()).toBe("Signals and Noise");
    expect(await wizard().getByRole("heading").first().innerText()).toBe("Add item: Signals and Noise");
    await discard();

    // Discarded with its lookup on the way: the answer arrives while the wizard is closed.
    const closedLookup = await holdNext(page, "POST", lookups);
    await scan("9780441172719");
    await wizard().getByText("Looking up 9780441172719").waitFor();
    await closedLookup.arrived;
    await discard();
    await closedLookup.release();
    await (await (await closedLookup.arrived).response())?.finished();
    await nextFrame();
    const search = await openWizard();
    expect(await search.inputValue()).toBe("");
    expect(await wizard().getByRole("heading").first().innerText()).toBe("Add item");
    await toolToLastStep("Hammer");
    await wizard().getByRole("button", { name: "Create item" }).click();
    await page.waitForURL((url) => /\/items\/\d+$/.test(url.pathname));
    const [hammer] = await itemsNamed("Hammer");
    const { item } = await api(`/items/${hammer!.id}`);
    expect(item.category.id).toBe("tool");
    expect(item.identifiers).toEqual([]);
    expect(item.images).toEqual([]);
  }, 60_000);
});

describe("a second gesture in the same task starts no second write", () => {
  it("two Enters on the wizard's last step create one item", async () => {
    await page.goto(home);
    await page.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/).waitFor();
    await openWizard();
    await toolToLastStep("Mallet");
    const status = wizard().getByRole("combobox", { name: "Status", exact: true });
    await expect.poll(() => isFocused(status)).toBe(true);
    const creates = sent("POST", new RegExp(`^/api/v1/databases/${db}/items$`));
    await status.evaluate((input) => {
      for (let i = 0; i < 2; i++) input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    });
    await page.waitForURL((url) => /\/items\/\d+$/.test(url.pathname));
    await page.getByText("Created item").waitFor();
    expect(sent("POST", new RegExp(`^/api/v1/databases/${db}/items$`)) - creates).toBe(1);
    expect(await itemsNamed("Mallet")).toHaveLength(1);
  }, 60_000);

  it("two clicks on the warranties editor's Save changes store one warranty", async () => {
    const [espresso] = await itemsNamed("Espresso machine");
    const before = (await api(`/items/${espresso!.id}`)).item.warranties.length;
    await page.goto(`${home}/items/${espresso!.id}`);
    await page.getByRole("heading", { level: 1, name: "Espresso machine" }).waitFor();
    await page.getByRole("region", { name: "Warranties" }).getByRole("button", { name: "Edit warranties" }).click();
    const warranties = page.getByRole("dialog", { name: "Edit warranties" });
    await warranties.getByRole("button", { name: "Add warranty" }).click();
    const row = warranties.locator("[data-slot=warranty-row]").last();
    await expect.poll(() => isFocused(row.getByLabel("Type", { exact: true }))).toBe(true);
    await page.keyboard.type("Extended");
    await page.keyboard.press("Enter");
    await row.getByRole("button", { name: /^Expires/ }).click();
    await page.getByRole("dialog", { name: "Choose date" }).getByLabel("Date").fill("2031-05-01");
    await page.keyboard.press("Enter");
    const save = warranties.getByRole("button", { name: "Save changes" });
    await expect.poll(() => save.isEnabled()).toBe(true);
    await clickTwice(save);
    await seeFlash(page, "Updated warranties");
    expect((await api(`/items/${espresso!.id}`)).item.warranties).toHaveLength(before + 1);
    expect(sent("POST", new RegExp(`^/api/v1/items/${espresso!.id}/warranties$`))).toBe(1);
  }, 60_000);

  it("a double click on Start export starts one export", async () => {
    await controlRequest(site.service.url, "exports", { hold: true });
    await page.goto(`${home}/settings/exports`);
    await page.getByText("No exports yet").waitFor();
    await clickTwice(page.getByRole("button", { name: "Start export" }));
    await flashShown(page, ["Export queued"]);
    await page.getByText("Export in progress").waitFor();
    expect(await page.locator("[data-slot=flash-toast]").filter({ hasText: "Couldn't start export" }).count()).toBe(0);
    expect((await api(`/databases/${db}/exports`)).exports).toHaveLength(1);
    expect(sent("POST", new RegExp(`^/api/v1/databases/${db}/exports$`))).toBe(1);
    await controlRequest(site.service.url, "exports", { release: true });
  });

  async function scratchDatabase(name: string): Promise<number> {
    const { database } = await api("/databases", "POST", { properties: { name } });
    await page.goto(`/databases/${database.id}/settings/general`);
    await page.getByRole("heading", { name: "General Settings" }).waitFor();
    return database.id;
  }

  it("two submits of the general settings drawer save once", async () => {
    const id = await scratchDatabase("Scratch shelf");
    await page.getByRole("button", { name: "Edit settings" }).click();
    const drawer = page.getByRole("dialog", { name: "Edit general settings" });
    await drawer.getByLabel("Database name").fill("Scratch drawer");
    await drawer.locator("form#general-settings-form").evaluate((form) => {
      (form as HTMLFormElement).requestSubmit();
      (form as HTMLFormElement).requestSubmit();
    });
    await seeFlash(page, "Saved database settings", "Scratch drawer");
    expect(sent("PATCH", new RegExp(`^/api/v1/databases/${id}$`))).toBe(1);
  });

  it("a double click on the delete confirmation deletes once", async () => {
    const id = await scratchDatabase("Scratch box");
    await page.getByRole("button", { name: "Delete database" }).click();
    const confirm = page.getByRole("alertdialog", { name: "Delete Scratch box?" });
    await clickTwice(confirm.getByRole("button", { name: "Delete database" }));
    await page.waitForURL((url) => url.pathname === "/databases");
    await flashShown(page, ["Database deletion scheduled"]);
    expect(sent("DELETE", new RegExp(`^/api/v1/databases/${id}$`))).toBe(1);
    const { databases } = await api("/databases");
    expect(databases.map((entry: { id: number }) => entry.id)).not.toContain(id);
  });
});
