// The owners and assignees settings pages on the website, against the real local service: what
// their writes send, their rows, delete texts and error messages.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { seeFlash } from "./flash";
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
const drawer = () => page.locator("[data-slot=drawer]");
const rowButton = (name: string) => page.getByRole("button", { name: new RegExp(`^${name}`) });
const listItem = (name: string) => page.getByRole("listitem").filter({ has: rowButton(name) });
// Within the list: the account menu's trigger also begins with a name ("Ada's home …").
const row = (name: string) => page.getByRole("listitem").getByRole("button", { name: new RegExp(`^${name}`) });

const openPage = (path: string, title: string) => openSettingsPage(page, home, path, title);

/** The body of the next write of `method` to a path ending as `ending` matches. */
function nextWrite(method: string, ending: RegExp): Promise<Request> {
  return page.waitForRequest((r) => r.method() === method && ending.test(new URL(r.url()).pathname));
}

interface TypedPage {
  path: string;
  title: string;
  noun: string;
  /** The seeded record, with one item. */
  seeded: string;
  /** A type value and its label. */
  type: [string, string];
  /** What the delete text says after "… currently assigned to this <noun>.". */
  loses: string;
  defaults: boolean;
}

const PAGES: TypedPage[] = [
  { path: "owners", title: "Owners", noun: "owner", seeded: "Ada", type: ["partner", "Partner"], loses: "They'll keep existing but will lose their owner.", defaults: true },
  { path: "assignees", title: "Assignees", noun: "assignee", seeded: "Kitchen", type: ["role", "Role"], loses: "They'll keep existing but will lose their assignment.", defaults: false },
];

describe.each(PAGES)("the $path page", ({ path, title, noun, seeded, type: [typeValue, typeLabel], loses, defaults }) => {
  const listPath = () => `/api/v1/databases/${databaseId()}/${path}`;
  // A row's type and count, read by polling after a write: the list is fetched again after the flash.
  const meta = (name: string) => row(name).locator("span.truncate").nth(1);

  it("creates without a type, sets one and clears it again, and saves nothing unchanged", async () => {
    await openPage(path, title);
    await page.keyboard.press("Shift+N");
    await drawer().getByRole("heading", { name: `New ${noun}` }).waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe(`create-${noun}-name`);
    await page.keyboard.type("  Morgan  ");
    let write = nextWrite("POST", new RegExp(`/${path}$`));
    await page.getByRole("button", { name: `Create ${noun}` }).click();
    expect((await write).postDataJSON()).toEqual({ properties: { name: "Morgan" } });
    await seeFlash(page, `Created ${noun}`, "Morgan");
    await expect.poll(() => meta("Morgan").textContent()).toBe("No type - 0 items");

    await row("Morgan").click();
    await drawer().getByText('Editing "Morgan".').waitFor();
    expect(await page.locator(`#edit-${noun}-type`).inputValue()).toBe("");
    await page.locator(`#edit-${noun}-name`).fill(" Morgan Lee ");
    await page.locator(`#edit-${noun}-type`).selectOption({ label: typeLabel });
    write = nextWrite("PATCH", new RegExp(`/${path}/\\d+$`));
    await page.getByRole("button", { name: "Save changes" }).click();
    expect((await write).postDataJSON()).toEqual({ properties: { name: "Morgan Lee", type: typeValue } });
    await seeFlash(page, `Saved ${noun}`, "Morgan Lee");
    await expect.poll(() => meta("Morgan Lee").textContent()).toBe(`${typeLabel} - 0 items`);

    await row("Morgan Lee").click();
    expect(await page.locator(`#edit-${noun}-type`).inputValue()).toBe(typeValue);
    await page.locator(`#edit-${noun}-type`).selectOption({ label: "Not specified" });
    write = nextWrite("PATCH", new RegExp(`/${path}/\\d+$`));
    await page.getByRole("button", { name: "Save changes" }).click();
    expect((await write).postDataJSON()).toEqual({ properties: { name: "Morgan Lee", type: null } });
    await seeFlash(page, `Saved ${noun}`, "Morgan Lee");
    await expect.poll(() => meta("Morgan Lee").textContent()).toBe("No type - 0 items");

    // Only blanks around the name and the same type: no request.
    const writes: string[] = [];
    const record = (r: Request) => r.method() !== "GET" && writes.push(`${r.method()} ${r.url()}`);
    page.on("request", record);
    await row("Morgan Lee").click();
    await page.locator(`#edit-${noun}-name`).fill("Morgan Lee  ");
    await page.getByRole("button", { name: "Save changes" }).click();
    await drawer().waitFor({ state: "detached" });
    page.off("request", record);
    expect(writes).toEqual([]);
  });

  it("creates with a type, and shows the service's sentence for a name in use", async () => {
    await openPage(path, title);
    await page.getByRole("button", { name: `New ${noun}` }).click();
    await page.locator(`#create-${noun}-name`).fill(seeded);
    await page.getByRole("button", { name: `Create ${noun}` }).click();
    await drawer().getByText("Name has already been taken.").waitFor();
    // The drawer keeps what was typed.
    expect(await page.locator(`#create-${noun}-name`).inputValue()).toBe(seeded);

    await page.locator(`#create-${noun}-name`).fill("Jo");
    await page.locator(`#create-${noun}-type`).selectOption({ label: typeLabel });
    const write = nextWrite("POST", new RegExp(`/${path}$`));
    await page.getByRole("button", { name: `Create ${noun}` }).click();
    expect((await write).postDataJSON()).toEqual({ properties: { name: "Jo", type: typeValue } });
    await seeFlash(page, `Created ${noun}`, "Jo");
    await expect.poll(() => meta("Jo").textContent()).toBe(`${typeLabel} - 0 items`);
  });

  it("shows the network error's own message when a save or a delete cannot reach the service", async () => {
    await openPage(path, title);
    await row("Jo").click();
    await page.locator(`#edit-${noun}-name`).fill("Jo 2");
    await page.route(new RegExp(`/api/v1/${path}/\\d+$`), (route) =>
      route.request().method() === "GET" ? route.continue() : route.abort("connectionreset"),
    );
    try {
      await page.getByRole("button", { name: "Save changes" }).click();
      await drawer().locator("[data-slot=alert]").getByText("Failed to fetch").waitFor();
      expect(await page.locator(`#edit-${noun}-name`).inputValue()).toBe("Jo 2");
      await drawer().getByRole("button", { name: "Delete" }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: `Delete ${noun}` }).click();
      await page.getByRole("alertdialog").waitFor({ state: "detached" });
      await drawer().locator("[data-slot=alert]").getByText("Failed to fetch").waitFor();
    } finally {
      await page.unroute(new RegExp(`/api/v1/${path}/\\d+$`));
    }
    await page.keyboard.press("Escape");
    await drawer().waitFor({ state: "detached" });
    await row("Jo").waitFor();
  });

  it("deletes with the texts for none, one and several", async () => {
    await openPage(path, title);
    const description = async (name: string) => {
      await row(name).click();
      await drawer().getByRole("button", { name: "Delete" }).click();
      const confirm = page.getByRole("alertdialog");
      await confirm.getByText(`Delete "${name}"?`).waitFor();
      return (await confirm.locator("[data-slot=alert-dialog-description]").textContent()) ?? "";
    };
    const cancel = async () => {
      const confirm = page.getByRole("alertdialog");
      await confirm.getByRole("button", { name: "Cancel" }).click();
      await confirm.waitFor({ state: "detached" });
      await drawer().getByRole("button", { name: "Cancel" }).click();
      await drawer().waitFor({ state: "detached" });
    };

    expect(await meta(seeded).textContent()).toMatch(/ - 1 item$/);
    expect(await description(seeded)).toBe(`1 item is currently assigned to this ${noun}. ${loses} This can't be undone.`);
    await cancel();

    // The count comes from the list answer; here it says 2.
    await page.route(`**${listPath()}`, async (route) => {
      const answer = await route.fetch();
      const json = await answer.json();
      for (const record of json[path]) record.items_count = 2;
      await route.fulfill({ response: answer, json });
    });
    await page.reload();
    expect(await meta(seeded).textContent()).toMatch(/ - 2 items$/);
    expect(await description(seeded)).toBe(`2 items are currently assigned to this ${noun}. ${loses} This can't be undone.`);
    await page.unroute(`**${listPath()}`);
    await cancel();
    await page.reload();
    await row("Morgan Lee").waitFor();

    expect(await description("Morgan Lee")).toBe("This can't be undone.");
    await page.getByRole("alertdialog").getByRole("button", { name: `Delete ${noun}` }).click();
    await seeFlash(page, `Deleted ${noun}`, "Morgan Lee");
    await drawer().waitFor({ state: "detached" });
    await expect.poll(() => row("Morgan Lee").count()).toBe(0);
  });

  it.runIf(defaults)("moves the default, removes it, and flashes the fallback when the service is out of reach", async () => {
    await openPage(path, title);
    await listItem(seeded).getByRole("button", { name: `Remove default ${noun}` }).waitFor();
    await listItem("Jo").getByRole("button", { name: "Make default" }).click();
    await seeFlash(page, `Updated default ${noun}`, "Jo");
    await listItem(seeded).getByRole("button", { name: "Make default" }).waitFor();
    await listItem("Jo").getByRole("button", { name: `Remove default ${noun}` }).click();
    await seeFlash(page, `Removed default ${noun}`, "Jo");
    await listItem("Jo").getByRole("button", { name: "Make default" }).waitFor();
    expect(await page.getByRole("button", { name: `Remove default ${noun}` }).count()).toBe(0);

    // Unlike the drawers, the default flashes do not show a network error's own message.
    await page.route(/\/default$/, (route) => route.abort("connectionreset"));
    try {
      await listItem(seeded).getByRole("button", { name: "Make default" }).click();
      await seeFlash(page, `Couldn't update default ${noun}`, "Please try again.");
    } finally {
      await page.unroute(/\/default$/);
    }
  });
});
