// The item label dialog on the website, against the real local service: no printers there, every
// label size, and "Open PDF" in a window of its own.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { BrowserContext, Page, Request } from "playwright-core";
import { startSignedInSite, type SignedInSite } from "./signed-in-site";
import { flashShown } from "./flash";

let site: SignedInSite;
let context: BrowserContext;
let page: Page;
let itemId: number;

beforeAll(async () => {
  site = await startSignedInSite();
  ({ context, page } = await site.newPage());
  await site.openDatabase(page, "ada@example.test", /Ada's home/);
  const search = page.getByRole("searchbox", { name: "Search items" });
  await search.fill("lighthouse");
  await search.press("Enter");
  await page.waitForURL(/\/items\/\d+$/);
  itemId = Number(new URL(page.url()).pathname.split("/").pop());
  await page.getByRole("heading", { name: "Lighthouse" }).first().waitFor();
});

afterAll(async () => {
  await site?.close();
});

const dialog = () => page.getByRole("dialog", { name: "Print Item Tag" });

async function openDialog() {
  await page.locator("body").click({ position: { x: 5, y: 400 } });
  await page.keyboard.press("p");
  await dialog().waitFor();
}

describe("the item label dialog on the website", () => {
  it("opens with p, lists the four sizes in the service's order and focuses the size select", async () => {
    await openDialog();
    const sizes = dialog().getByLabel("Label size");
    await expect.poll(() => sizes.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await sizes.locator("option").allTextContents()).toEqual([
      "50 mm continuous, 18 mm labels",
      "29 mm continuous, 29 mm labels",
      "29 mm continuous, 15 mm labels",
      "17 x 54 mm die-cut labels",
    ]);
    expect(await dialog().getByLabel("Printer").count()).toBe(0);
    expect(await dialog().getByRole("button", { name: "Print" }).count()).toBe(0);
  });

  it("Open PDF shows the rendered PDF from a blob: address in a new window", async () => {
    const popup = page.waitForEvent("popup");
    await sizesSelect().selectOption("brother_ql_29mm_continuous_15mm");
    await dialog().getByRole("button", { name: "Open PDF" }).click();
    const win = await popup;
    await win.waitForURL(/^blob:/);
    const head = await page.evaluate(async (url) => {
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      return String.fromCharCode(...bytes.slice(0, 5));
    }, win.url());
    expect(head).toBe("%PDF-");
    await win.close();
    // The dialog stays open after a preview.
    await dialog().waitFor();
  });

  it("a failed rendering closes the window and says why", async () => {
    await site.forceNext({
      path: `/api/v1/items/${itemId}/render_label`,
      method: "POST",
      status: 500,
      body: { error: { code: "internal_error", detail: { message: "Label renderer is down." } } },
    });
    const popup = page.waitForEvent("popup");
    await dialog().getByRole("button", { name: "Open PDF" }).click();
    const win = await popup;
    await expect.poll(() => win.isClosed()).toBe(true);
    await flashShown(page, ["Couldn't open item label PDF", "Label renderer is down."]);
  });

  // A page that, if it ever ran, would take over the opener and read the session's user with the cookie.
  const hostilePage = () => `<!doctype html><title>label</title><script>
    const opener = window.opener;
    if (opener) opener.document.title = "taken over";
    fetch(${JSON.stringify(site.api)} + "/api/v1/user", { credentials: "include" })
      .then((answer) => answer.text())
      .then((text) => { if (opener) opener.document.title = "read " + text; });
  </script>`;
  const base64 = (text: string) => Buffer.from(text, "utf8").toString("base64");

  /** Requests made by any window but the app's own, from now on. */
  function requestsOfOtherWindows(): Request[] {
    const seen: Request[] = [];
    context.on("request", (request) => {
      if (request.frame().page() !== page) seen.push(request);
    });
    return seen;
  }

  /** The next label the service renders for the item: these bytes, said to be of this format. */
  async function forceLabel(payload: string, format: string) {
    await site.forceNext({
      path: `/api/v1/items/${itemId}/render_label`,
      method: "POST",
      status: 200,
      body: { label: { payload_base64: base64(payload), payload_format: format, filename: "label.pdf" } },
    });
  }

  it.each([
    ["an HTML page", "text/html", () => hostilePage(), "The label is not a PDF: the service sent text/html."],
    ["an HTML page said to be a PDF", "application/pdf", () => hostilePage(), "The label is not a PDF: its content does not start with %PDF-."],
  ])("refuses %s as a label and never shows it", async (_what, format, payload, reason) => {
    const title = await page.title();
    const others = requestsOfOtherWindows();
    await forceLabel(payload(), format);
    const popup = page.waitForEvent("popup");
    await dialog().getByRole("button", { name: "Open PDF" }).click();
    const win = await popup;
    await expect.poll(() => win.isClosed()).toBe(true);
    await flashShown(page, ["Couldn't open item label PDF", reason]);
    expect(await page.title()).toBe(title);
    expect(others.filter((request) => request.url().startsWith(`${site.api}/api/`))).toEqual([]);
  });

  it("shows a label as a PDF in a window without an opener, so nothing in it reaches the app", async () => {
    const title = await page.title();
    const others = requestsOfOtherWindows();
    await forceLabel(`%PDF-1.4\n${hostilePage()}`, "application/pdf");
    const popup = page.waitForEvent("popup");
    await dialog().getByRole("button", { name: "Open PDF" }).click();
    const win = await popup;
    await win.waitForURL(/^blob:/);
    await win.waitForLoadState("load");
    expect(await win.evaluate(() => window.opener === null)).toBe(true);
    const type = await page.evaluate(async (url) => (await fetch(url)).headers.get("content-type"), win.url());
    expect(type).toBe("application/pdf");
    // Inline script would have run before the load event, and its fetch been sent by then.
    expect(await page.title()).toBe(title);
    expect(others.filter((request) => request.url().startsWith(`${site.api}/api/`))).toEqual([]);
    await win.close();
  });

  it("keeps the chosen size when opened again", async () => {
    await dialog().getByRole("button", { name: "Close" }).last().click();
    await dialog().waitFor({ state: "detached" });
    await openDialog();
    expect(await sizesSelect().inputValue()).toBe("brother_ql_29mm_continuous_15mm");
  });
});

const sizesSelect = () => dialog().getByLabel("Label size");
