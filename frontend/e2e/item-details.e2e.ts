// The item details page and its editors in Chromium against the local service: uploads through the
// file input, a paste and a drop, forced failures and their retries, loans, duplicate and delete,
// the lightbox, and the keys of the page and its drawers.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { BrowserContext, Page, Request } from "playwright-core";
import { seeFlash } from "./flash";
import { databaseItems, startSignedInSite, type SignedInSite } from "./signed-in-site";
import { png } from "../../test-support/png.mjs";

let site: SignedInSite;
let context: BrowserContext;
let page: Page;
let db: number;
const ids: Record<string, number> = {};
const requests: Request[] = [];

const PDF = Buffer.from("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n", "latin1");

const drawer = (name: string) => page.getByRole("dialog", { name });
const uploadRequests = () => requests.filter((r) => r.method() === "POST" && /\/(document_)?uploads$/.test(new URL(r.url()).pathname));

async function openItem(name: string, heading = name) {
  await page.goto(`/databases/${db}/items/${ids[name]}`);
  await page.getByRole("heading", { level: 1, name: heading }).waitFor();
}

beforeAll(async () => {
  site = await startSignedInSite();
  ({ context, page } = await site.newPage());
  page.on("request", (request) => requests.push(request));
  await site.signIn(page, "ada@example.test");
  const home = await databaseItems(site, page, "Ada's home");
  db = home.db;
  Object.assign(ids, home.ids);
}, 240_000);

afterAll(async () => {
  await context?.close();
  await site?.close();
});

describe("the item details page in Chromium", () => {
  it("edits details and tags from `d`, with the name field focused", async () => {
    await openItem("The Left Hand of Darkness");
    await page.keyboard.press("d");
    const details = drawer("Edit details");
    await details.waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("item-name");
    await page.keyboard.press("Control+a");
    await page.keyboard.type("The Left Hand of Darkness (50th anniversary)");
    await details.getByLabel("Publisher", { exact: true }).fill("Ace Books");
    await details.getByLabel("Tags", { exact: true }).fill("classic");
    await page.keyboard.press("Enter");
    await details.locator("[data-slot=tag-chip]", { hasText: "classic" }).waitFor();
    await details.getByRole("button", { name: "Save changes" }).click();
    await seeFlash(page, "Updated item");
    await page.getByRole("heading", { level: 1, name: "The Left Hand of Darkness (50th anniversary)" }).waitFor();
    await page.getByRole("link", { name: "Filter items by classic" }).waitFor();
    expect(await page.getByRole("region", { name: "Details" }).textContent()).toContain("Ace Books");
  });

  it("creates a location by name from the keyboard in the tracking editor (`t`)", async () => {
    await openItem("The Left Hand of Darkness", "The Left Hand of Darkness (50th anniversary)");
    await page.keyboard.press("t");
    const tracking = drawer("Edit tracking");
    await tracking.waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.tagName)).toBe("INPUT");
    // Slid in: the drawer has given its panel the focus, and its second try at the first field
    // leaves a focus the user has put into the form.
    await expect.poll(() => tracking.getAttribute("data-state")).toBe("open");
    const location = tracking.getByLabel("Location", { exact: true });
    await location.focus();
    await page.keyboard.press("Control+a");
    await page.keyboard.type("Garden shed");
    const offer = tracking.getByRole("option", { name: 'Add "Garden shed"' });
    await offer.waitFor();
    await page.keyboard.press("Enter");
    await offer.waitFor({ state: "detached" });
    await page.keyboard.press("Enter");
    await seeFlash(page, "Updated item tracking");
    await page.getByRole("button", { name: /^Location:\s*Garden shed$/ }).waitFor();
  });

  it("uploads by file input and paste, refuses a file over 20 MiB without a request, retries a failed upload, and shows the chosen primary", async () => {
    await openItem("Lighthouse");
    await page.keyboard.press("m");
    const images = drawer("Edit images");
    await images.waitFor();
    const before = uploadRequests().length;

    const choose = async (files: { name: string; mimeType: string; buffer: Buffer }[]) => {
      const chooser = page.waitForEvent("filechooser");
      await images.getByRole("button", { name: "Choose images" }).click();
      // 20 MiB travel to the browser slowly on a loaded machine.
      await (await chooser).setFiles(files, { timeout: 90_000 });
    };
    await choose([
      { name: "front.png", mimeType: "image/png", buffer: png(40, 30, [200, 40, 40]) },
      { name: "back.png", mimeType: "image/png", buffer: png(40, 30, [40, 40, 200]) },
    ]);
    await images.getByRole("listitem", { name: "front.png" }).getByRole("button", { name: "Make primary" }).waitFor();
    await images.getByRole("listitem", { name: "back.png" }).getByRole("button", { name: "Make primary" }).waitFor();
    await expect.poll(() => images.getByText("Uploading...").count()).toBe(0);

    // Over the limit: refused on its tile, never sent.
    await choose([{ name: "huge.png", mimeType: "image/png", buffer: Buffer.alloc(20 * 1024 * 1024 + 1) }]);
    const huge = images.getByRole("listitem", { name: "huge.png" });
    await huge.getByText("Choose an image smaller than 20 MiB.").waitFor();
    expect(uploadRequests().length - before).toBe(2);
    expect(await images.getByRole("button", { name: "Save changes" }).isDisabled()).toBe(true);
    await huge.getByRole("button", { name: "Remove" }).click();

    // A forced failure, then the retry from its tile.
    await site.forceNext({ path: `/api/v1/databases/${db}/uploads`, method: "POST", status: 500, body: { error: { code: "storage_down", description: "Storage is not answering." } } });
    const paste = await page.evaluateHandle((bytes) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], "", { type: "image/png" }));
      return data;
    }, [...png(20, 20, [40, 160, 40])]);
    await page.evaluate((clipboardData) => {
      document.body.dispatchEvent(new ClipboardEvent("paste", { clipboardData, bubbles: true, cancelable: true }));
    }, paste);
    const pasted = images.getByRole("listitem", { name: "pasted-image-1.png" });
    await pasted.getByText("Storage is not answering.").waitFor();
    await pasted.getByRole("button", { name: "Retry" }).click();
    await pasted.getByRole("button", { name: "Retry" }).waitFor({ state: "detached" });
    await expect.poll(() => images.getByText("Uploading...").count()).toBe(0);

    await images.getByRole("listitem", { name: "back.png" }).getByRole("button", { name: "Make primary" }).click();
    await images.getByRole("button", { name: "Save changes" }).click();
    await seeFlash(page, "Updated images");
    const hero = page.getByRole("button", { name: "View larger image" }).locator("img[data-slot=ambient-photo]");
    await expect.poll(() => hero.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(40);
    expect(await hero.getAttribute("src")).toMatch(new RegExp(`^${site.api.replace("localhost", "(localhost|127\\.0\\.0\\.1)")}/files/.+/back\\.png$`.replace(/\//g, "\\/")));
  }, 180_000);

  it("opens the lightbox at the primary image; the arrows wrap and Escape closes only the lightbox", async () => {
    await openItem("Lighthouse");
    await page.getByRole("button", { name: "View larger image" }).click();
    const lightbox = page.getByRole("dialog", { name: "Image preview" });
    await lightbox.getByText("2 / 3").waitFor();
    await page.keyboard.press("ArrowRight");
    await lightbox.getByText("3 / 3").waitFor();
    await page.keyboard.press("ArrowRight");
    await lightbox.getByText("1 / 3").waitFor();
    await page.keyboard.press("ArrowLeft");
    await lightbox.getByText("3 / 3").waitFor();
    // The page's keys are off while it is open.
    await page.keyboard.press("d");
    expect(await drawer("Edit details").count()).toBe(0);
    // Closed, the page's keys work again at once.
    await page.keyboard.press("Escape");
    await page.keyboard.press("u");
    await lightbox.waitFor({ state: "detached" });
    expect(page.url()).toContain(`/items/${ids["Lighthouse"]}`);
    await drawer("Edit documents").waitFor();
    await page.keyboard.press("Escape");
    await drawer("Edit documents").waitFor({ state: "detached" });
  });

  it("drops a PDF on the documents editor, and its link is served with the safe headers and without a cookie", async () => {
    await page.keyboard.press("u");
    const documents = drawer("Edit documents");
    await documents.waitFor();
    const data = await page.evaluateHandle((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], "manual.pdf", { type: "application/pdf" }));
      return transfer;
    }, [...PDF]);
    const zone = documents.locator("[data-slot=file-drop-zone]");
    await zone.dispatchEvent("dragenter", { dataTransfer: data });
    await zone.dispatchEvent("dragover", { dataTransfer: data });
    await zone.dispatchEvent("drop", { dataTransfer: data });
    await documents.getByRole("listitem", { name: "manual.pdf" }).getByText("0.0 MiB").waitFor();
    await documents.getByRole("button", { name: "Save changes" }).click();
    await seeFlash(page, "Updated documents");

    const link = page.getByRole("region", { name: "Documents" }).getByRole("link", { name: /manual\.pdf/ });
    expect(await link.getAttribute("target")).toBe("_blank");
    expect(await link.getAttribute("rel")).toContain("noreferrer");
    const href = (await link.getAttribute("href"))!;
    const popup = page.waitForEvent("popup");
    await link.click();
    await (await popup).close();
    const served = await fetch(href);
    expect(served.status).toBe(200);
    expect(Object.fromEntries(["content-type", "x-content-type-options", "content-security-policy", "set-cookie"].map((h) => [h, served.headers.get(h)]))).toEqual({
      "content-type": "application/pdf",
      "x-content-type-options": "nosniff",
      "content-security-policy": "default-src 'none'; sandbox",
      "set-cookie": null,
    });
    expect(Buffer.from(await served.arrayBuffer())).toEqual(PDF);
  });

  it("marks a loan as returned and loans the item out again", async () => {
    await openItem("Lighthouse");
    await page.getByRole("region", { name: "Loan" }).getByRole("button", { name: "Mark as returned" }).click();
    const confirm = page.getByRole("alertdialog", { name: "Mark as returned?" });
    await confirm.getByText("Ben will no longer be shown as borrowing Lighthouse. The item status will be set back to Active.").waitFor();
    await confirm.getByRole("button", { name: "Mark as returned" }).click();
    await seeFlash(page, "Marked as returned");
    await page.getByText("This item is not currently loaned out.").waitFor();
    await page.getByRole("button", { name: "Status: Active" }).waitFor();

    await page.getByRole("region", { name: "Loan" }).getByRole("button", { name: "Loan out" }).click();
    const loan = drawer("Loan out item");
    await loan.waitFor();
    await loan.getByLabel("Borrower", { exact: true }).fill("Cleo");
    await page.keyboard.press("Enter");
    await loan.getByRole("button", { name: "Create loan" }).click();
    await seeFlash(page, "Loan recorded");
    await page.getByRole("region", { name: "Loan" }).locator("[data-slot=badge]", { hasText: "Loaned" }).waitFor();
    await page.getByRole("region", { name: "Loan" }).getByText("Cleo").waitFor();
  });

  it("saves warranties with a forced failure, and the retry creates no second warranty", async () => {
    await openItem("Espresso machine");
    await page.getByRole("region", { name: "Warranties" }).getByRole("button", { name: "Edit warranties" }).click();
    const warranties = drawer("Edit warranties");
    await warranties.waitFor();
    await warranties.getByRole("button", { name: "Add warranty" }).click();
    const row = warranties.locator("[data-slot=warranty-row]").nth(1);
    await expect.poll(() => row.getByLabel("Type", { exact: true }).evaluate((input) => input === document.activeElement)).toBe(true);
    await page.keyboard.type("Extended");
    await page.keyboard.press("Enter");
    await row.getByRole("button", { name: /^Expires/ }).click();
    await page.getByRole("dialog", { name: "Choose date" }).getByLabel("Date").fill("2031-05-01");
    await page.keyboard.press("Enter");
    const first = warranties.locator("[data-slot=warranty-row]").first();
    await first.getByLabel("Cost").fill("25");

    const existing = (await (await page.request.get(`${site.api}/api/v1/items/${ids["Espresso machine"]}`, { headers: { Origin: site.base } })).json()).item.warranties[0].id;
    await site.forceNext({ path: `/api/v1/warranties/${existing}`, method: "PATCH", status: 500, body: { error: { code: "down", description: "Warranty service down." } } });
    await warranties.getByRole("button", { name: "Save changes" }).click();
    await warranties.getByText("Warranty service down.").waitFor();
    await warranties.getByRole("button", { name: "Save changes" }).click();
    await seeFlash(page, "Updated warranties");
    const item = (await (await page.request.get(`${site.api}/api/v1/items/${ids["Espresso machine"]}`, { headers: { Origin: site.base } })).json()).item;
    expect(item.warranties.map((w: { warranty_type: { name: string }; cost: string | null }) => [w.warranty_type.name, w.cost])).toEqual([
      ["Manufacturer", "25"],
      ["Extended", null],
    ]);
  });

  it("adds identifier rows with `n`, but types an n into the value field", async () => {
    await openItem("Espresso machine");
    await page.keyboard.press("i");
    const identifiers = drawer("Edit identifiers");
    await identifiers.waitFor();
    await identifiers.getByText("No identifiers yet.").first().waitFor();
    // Out of every field, `n` adds a row.
    await identifiers.getByRole("heading", { name: "Edit identifiers" }).click();
    await page.keyboard.press("n");
    await identifiers.getByText("1 identifier.").waitFor();
    // The new row's type field takes the focus.
    await expect.poll(() => identifiers.getByLabel("Type", { exact: true }).evaluate((input) => input === document.activeElement)).toBe(true);
    await expect.poll(() => identifiers.getAttribute("data-state")).toBe("open");
    const value = identifiers.getByLabel("Value", { exact: true });
    await value.focus();
    await page.keyboard.type("SN-n1");
    expect(await value.inputValue()).toBe("SN-n1");
    expect(await identifiers.getByText("1 identifier.").count()).toBe(1);
    await page.keyboard.press("Escape");
    await identifiers.waitFor({ state: "detached" });
  });

  it("duplicates and deletes with their flashes, and `l` goes back to the list", async () => {
    await openItem("Espresso machine");
    // Slow images: the copy's page must still replace the original's at once, so that the Delete
    // that follows deletes the copy.
    const slowFiles = async (route: import("playwright-core").Route) => {
      await new Promise((resolve) => setTimeout(resolve, 2000));
      await route.continue().catch(() => undefined);
    };
    await page.route("**/files/**", slowFiles);
    await page.getByRole("button", { name: "Options", exact: true }).click();
    await page.getByRole("menuitem", { name: "Duplicate item" }).click();
    await page.getByRole("alertdialog", { name: "Duplicate Espresso machine?" }).getByRole("button", { name: "Duplicate item" }).click();
    await seeFlash(page, "Item duplicated", "was created from HOME-0003.");
    await page.waitForURL((url) => !url.pathname.endsWith(`/items/${ids["Espresso machine"]}`));
    const copy = new URL(page.url()).pathname;

    await page.getByRole("button", { name: "Options", exact: true }).click();
    await page.getByRole("menuitem", { name: "Delete item" }).click();
    const before = requests.length;
    const confirm = page.getByRole("alertdialog", { name: "Delete Espresso machine?" });
    await confirm.waitFor();
    await confirm.getByRole("button", { name: "Delete item" }).click();
    await seeFlash(page, "Item deleted");
    await page.waitForURL((url) => url.pathname === `/databases/${db}/items`);
    // The deleted item is not asked for again.
    expect(requests.slice(before).filter((r) => r.method() === "GET" && r.url().endsWith(copy.replace(`/databases/${db}`, "")))).toEqual([]);
    await page.unroute("**/files/**", slowFiles);
    const status = async (id: string | number) => (await page.request.get(`${site.api}/api/v1/items/${id}`, { headers: { Origin: site.base } })).status();
    expect([await status(copy.split("/").pop()!), await status(ids["Espresso machine"]!)]).toEqual([404, 200]);

    await openItem("Lighthouse");
    await page.keyboard.press("l");
    await page.waitForURL((url) => url.pathname === `/databases/${db}/items`);
  });
});
