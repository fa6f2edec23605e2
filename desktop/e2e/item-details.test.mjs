// The item details page inside the real app under Xvfb, through WebKitWebDriver, against the local
// service: images chosen through the editor's hidden file input, the second made primary and shown
// from the service on the app's own page, a file drop outside every drop zone, a document link
// handed to the system browser, a date typed into the date picker, and `l` back to the list with
// the item's link focused again.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { png } from "../../test-support/png.mjs";
import { pageOf, startSignedOutApp, stopApp } from "./signed-in-app.mjs";
import { key, type, until } from "./webdriver.mjs";

let fixture;
let session;
let page;
// The page helpers of the running app.
let path, idOf, find, click, focusWindow;

// With a comment of 1.5 MiB of every byte value but line ends, so that its base64 reaches the host
// in several slices and the served file shows that every byte arrived.
const PDF = Buffer.concat([
  Buffer.from("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%", "latin1"),
  Buffer.from(Array.from({ length: 1536 * 1024 }, (_, i) => ((i * 131) % 256 === 10 || (i * 131) % 256 === 13 ? 32 : (i * 131) % 256))),
  Buffer.from("\ntrailer << /Root 1 0 R >>\n%%EOF\n", "latin1"),
]);

before(async () => {
  fixture = await startSignedOutApp({ name: "details", now: "2025-06-15", env: { TZ: "UTC" }, recordOpened: true });
  ({ session } = fixture);
  page = pageOf(session);
  ({ path, idOf, find, click, focusWindow } = page);
});

after(() => stopApp(fixture));

// Uploads on a loaded machine take their time.
const UPLOAD_TIMEOUT = 90000;

// A drawer is drawn off-screen first and slides in on the frames after; only then are its controls
// in view. Frames come irregularly under Xvfb (seconds apart at times), so wait for the drawer to be
// open and wholly within the window rather than for a time.
async function openDrawer(title) {
  const xpath = drawer(title);
  await find(xpath, `the drawer "${title}"`);
  await until(
    () =>
      session.execute(
        `const dialog = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
        const panel = dialog?.querySelector("[data-slot=drawer-panel]");
        if (!panel || dialog.dataset.state !== "open") return false;
        const box = panel.getBoundingClientRect();
        return box.left >= 0 && box.right <= innerWidth + 0.5 && panel.getAnimations().length === 0;`,
        xpath,
      ),
    { what: `the drawer "${title}" to slide in` },
  );
}

/** A single key of the page, pressed with nothing focused. */
async function pageKey(name) {
  await focusWindow();
  await session.execute("document.activeElement?.blur();");
  await key(name);
}

const drawer = (title) => `//*[@role='dialog' and .//*[normalize-space()=${JSON.stringify(title)}]]`;
const button = (name) => `//button[normalize-space()=${JSON.stringify(name)}]`;
const tile = (name) => `//li[@aria-label=${JSON.stringify(name)}]`;

async function seeFlash(title) {
  const toast = `//*[@data-slot='flash-toast' and contains(., ${JSON.stringify(title)})]`;
  const dismiss = await find(`${toast}//button[@aria-label='Dismiss']`, `the flash "${title}"`);
  // It may have timed out on its own in the meantime.
  await session.command("POST", `/element/${idOf(dismiss)}/click`, {}).catch(() => {});
  await until(async () => (await session.command("POST", "/elements", { using: "xpath", value: toast })).length === 0, {
    what: `the flash "${title}" to go`,
  });
}

async function closedDrawer(title) {
  await until(async () => (await session.command("POST", "/elements", { using: "xpath", value: drawer(title) })).length === 0, {
    what: `the drawer "${title}" to close`,
  });
}

/** Chooses files through an editor's hidden file input, as the file chooser would. */
async function chooseFiles(inputId, files) {
  const paths = files.map(([name, bytes]) => {
    const file = join(fixture.home, name);
    writeFileSync(file, bytes);
    return file;
  });
  // The drawer renders its input anew while it opens; a stale one took nothing, so try again.
  await until(
    async () => {
      const input = await find(`//input[@id=${JSON.stringify(inputId)}]`, `the file input ${inputId}`);
      await session.command("POST", `/element/${idOf(input)}/value`, { text: paths.join("\n") });
      return true;
    },
    { what: `files chosen through ${inputId}` },
  );
}

async function servedCalls(name) {
  const served = await session.invoke("shell:served_calls", {});
  assert.equal(served.ok, true);
  return served.value.filter((call) => call.name === name).map((call) => call.args);
}

describe("the item details page in the desktop app", () => {
  let list;
  let details;
  let itemId;

  test("opens Lighthouse from the items page", async () => {
    await page.signIn();
    list = `${await page.openDatabase("Ada's home")}/items`;
    await focusWindow();
    await key("ctrl+2");
    await until(async () => (await path()) === list, { what: "the items page" });
    const link = await find("//a[@data-item-id and contains(., 'Lighthouse')]", "Lighthouse's link");
    itemId = await session.command("GET", `/element/${idOf(link)}/attribute/data-item-id`);
    await session.command("POST", `/element/${idOf(link)}/click`, {});
    details = `${list}/${itemId}`;
    await until(async () => (await path()) === details, { what: "the details page" });
    await find("//h1[normalize-space()='Lighthouse']", "the item's heading");
  });

  test("uploads images chosen through the hidden file input, makes the second primary and shows it from the service", async () => {
    await pageKey("m");
    await openDrawer("Edit images");
    await chooseFiles("item-images-upload", [
      ["front.png", png(40, 30, [200, 40, 40])],
      ["back.png", png(60, 20, [40, 40, 200])],
    ]);
    await find(tile("back.png"), "the tile of back.png", UPLOAD_TIMEOUT);
    await until(() => session.execute("return !document.body.textContent.includes('Uploading...');"), { what: "the uploads to finish", timeout: UPLOAD_TIMEOUT });
    await click(`${tile("back.png")}${button("Make primary")}`, "back.png's Make primary");
    await find(`${tile("back.png")}//*[normalize-space()='Primary']`, "back.png marked primary");
    await click(`${drawer("Edit images")}${button("Save changes")}`, "Save changes");
    await seeFlash("Updated images");
    await closedDrawer("Edit images");
    const hero = await until(
      () =>
        session.execute(`const img = document.querySelector("[aria-label='View larger image'] img[data-slot=ambient-photo]");
          return img && img.complete && img.naturalWidth > 0 ? { src: img.src, width: img.naturalWidth } : false;`),
      { what: "the primary image to load" },
    );
    assert.equal(hero.width, 60);
    const port = new URL(fixture.serviceUrl).port;
    assert.match(hero.src, new RegExp(`^http://(127\\.0\\.0\\.1|localhost):${port}/files/.+/back\\.png$`));
    // The page itself stays on the app's own scheme.
    assert.match(await session.command("GET", "/url"), /^trovena:\/\/localhost\//);
  });

  test("a file dropped outside every drop zone leaves the page where it is", async () => {
    const outcome = await session.execute(`const data = new DataTransfer();
      data.items.add(new File([new Uint8Array([1, 2, 3])], "stray.png", { type: "image/png" }));
      const over = new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true });
      const drop = new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true });
      const target = document.querySelector("h1");
      target.dispatchEvent(over);
      target.dispatchEvent(drop);
      return { over: over.defaultPrevented, drop: drop.defaultPrevented };`);
    // Refused, the web view does not open the file in place of the app.
    assert.deepEqual(outcome, { over: true, drop: true });
    assert.equal(await path(), details);
    assert.match(await session.command("GET", "/url"), /^trovena:\/\/localhost\//);
    assert.equal((await session.command("POST", "/elements", { using: "css selector", value: "[role=dialog]" })).length, 0);
  });

  test("a document's link goes to the system browser, and its address downloads without a token", async () => {
    await pageKey("u");
    await openDrawer("Edit documents");
    await chooseFiles("item-documents-upload", [["manual.pdf", PDF]]);
    await find(`${tile("manual.pdf")}//*[contains(., 'MiB')]`, "the uploaded document", UPLOAD_TIMEOUT);
    await until(() => session.execute("return !document.body.textContent.includes('Uploading...');"), { what: "the upload to finish", timeout: UPLOAD_TIMEOUT });
    await click(`${drawer("Edit documents")}${button("Save changes")}`, "Save changes");
    await seeFlash("Updated documents");
    await closedDrawer("Edit documents");

    const link = await find("//*[@role='region' and .//*[normalize-space()='Documents']]//a[contains(., 'manual.pdf')]", "the document's link");
    const href = await session.command("GET", `/element/${idOf(link)}/attribute/href`);
    assert.match(href, /^http:\/\//);
    await session.command("POST", `/element/${idOf(link)}/click`, {});
    await until(() => readFileSync(fixture.opened, "utf8").split("\n").includes(href), { what: "the browser to get the link" });
    assert.deepEqual((await servedCalls("shell:open_url")).at(-1), { url: href });
    assert.equal(await path(), details);
    assert.match(await session.command("GET", "/url"), /^trovena:\/\/localhost\//);

    // What the browser opens: no session, no token, just the file.
    const served = await fetch(href);
    assert.equal(served.status, 200);
    assert.equal(served.headers.get("content-type"), "application/pdf");
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), PDF);
  });

  test("`l` goes back to the list with the item's link focused again", async () => {
    await pageKey("l");
    await until(async () => (await path()) === list, { what: "the items page" });
    await until(() => session.execute("return document.activeElement?.getAttribute('data-item-id');").then((id) => id === String(itemId)), {
      what: "the focus on Lighthouse's link",
    });
  });

  test("takes a date typed into the date picker's field", async () => {
    const link = await find("//a[@data-item-id and contains(., 'The Left Hand of Darkness')]", "the book's link");
    await session.command("POST", `/element/${idOf(link)}/click`, {});
    await find("//h1[normalize-space()='The Left Hand of Darkness']", "the book's heading");
    await pageKey("a");
    const editor = drawer("Edit acquisition");
    await openDrawer("Edit acquisition");
    await click(`${editor}//button[@id='acquisition-date-edit']`, "the date picker");
    await until(() => session.execute("return document.activeElement?.getAttribute('aria-label') === 'Date';"), { what: "the calendar's date field" });
    await key("ctrl+a");
    await type("2024-03-09");
    // xdotool is done once X has the keys; a busy machine's page may not have had them all yet.
    const typed = () => session.execute("return document.activeElement?.getAttribute('aria-label') === 'Date' ? document.activeElement.value : null;");
    await until(() => typed().then((text) => text === "2024-03-09"), { what: "the typed date in the calendar's field" }).catch(async (error) => {
      throw new Error(`${error.message}; the focused field holds ${JSON.stringify(await typed())}`);
    });
    await key("Return");
    await until(() => session.execute("return document.querySelector('[aria-label=\"Choose date\"]') === null;"), { what: "the calendar to close" }).catch(async (error) => {
      const calendar = await session.execute("return document.querySelector('[aria-label=\"Choose date\"]')?.innerText ?? null;");
      throw new Error(`${error.message}; it reads ${JSON.stringify(calendar)}, and the field holds ${JSON.stringify(await typed())}`);
    });
    await click(`${editor}${button("Save changes")}`, "Save changes");
    await seeFlash("Updated acquisition");
    await closedDrawer("Edit acquisition");
    const shown = await session.execute(`const format = new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short", year: "numeric" });
      return format.format(new Date(2024, 2, 9));`);
    await find(`//*[@role='region' and .//*[normalize-space()='Acquisition']]//*[normalize-space()=${JSON.stringify(shown)}]`, "the acquisition date");
  });
});
