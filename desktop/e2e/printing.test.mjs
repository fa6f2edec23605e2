// Label printing in the real app under Xvfb, through WebKitWebDriver, against the real local service
// and the private CUPS scheduler of scripts/with-test-services: the local printers page, a print
// that CUPS completes, a held queue, a removed queue and the PDF preview window.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { promisify } from "node:util";

import { pageOf, startSignedOutApp, stopApp } from "./signed-in-app.mjs";
import { clickOnce, until, xdotool } from "./webdriver.mjs";

const exec = promisify(execFile);
const QUEUE = "Brother_QL-800";
const C = { ...process.env, LANG: "C", LC_ALL: "C" };

let fixture;
let session;
let home;
let appTmp;
let page;
// The page helpers of the running app.
let path, idOf, find, focusWindow;

const cups = async (tool, ...args) => (await exec(tool, args, { env: C })).stdout;
const completedJobs = async () => (await cups("lpstat", "-W", "completed", "-o", QUEUE).catch(() => "")).split("\n").filter(Boolean);

before(async () => {
  assert.ok(process.env.CUPS_SERVER, "a private CUPS scheduler (scripts/with-test-services provides one)");
  await cups("lpadmin", "-p", QUEUE, "-E", "-v", "file:///dev/null");
  // The host's temporary folder, to see that it leaves nothing behind.
  fixture = await startSignedOutApp({ name: "printing", env: (home) => ({ TMPDIR: join(home, "tmp") }), prepareHome: (home) => mkdirSync(join(home, "tmp")) });
  ({ session, home } = fixture);
  appTmp = join(home, "tmp");
  page = pageOf(session);
  ({ path, idOf, find, focusWindow } = page);
});

after(async () => {
  await stopApp(fixture);
  await cups("lpadmin", "-x", QUEUE).catch(() => {});
});

// One click, never repeated: a print button clicked twice would send two jobs.
const click = (xpath, what) => clickOnce(session, find, xpath, what);

async function openAccountMenu() {
  await click("//button[@aria-label='Account menu']", "the account menu");
  await find("//*[@role='menu']", "the account menu's entries");
}

async function type(xpath, text) {
  await session.command("POST", `/element/${idOf(await find(xpath))}/value`, { text });
}

const button = (name) => `//button[normalize-space()=${JSON.stringify(name)}]`;
const flash = (title, text) =>
  `//*[@data-slot='flash-toast' and contains(., ${JSON.stringify(title)})${text ? ` and contains(., ${JSON.stringify(text)})` : ""}]`;

async function dismissFlashes() {
  await session.execute(`for (const b of document.querySelectorAll("[data-slot=flash-toast] button[aria-label=Dismiss]")) b.click();`);
}

async function openPrintDialog() {
  await focusWindow();
  await session.execute("document.activeElement?.blur();");
  await xdotool("key", "--clearmodifiers", "p");
  await find("//*[@role='dialog' and .//*[normalize-space()='Print Item Tag']]", "the print dialog");
  await find("//select[@id='desktop-label-printer']", "the printer select");
}

describe("label printing in the desktop app", () => {
  let itemPath;

  test("signs in and opens the local printers page from the account menu, listing both queues", async () => {
    await page.signIn();
    await page.openDatabase("Ada's home");
    await openAccountMenu();
    await click("//*[@role='menuitem' and normalize-space()='Local printers']", "the Local printers entry");
    await until(async () => (await path()) === "/desktop/printing", { what: "the printers page" });
    await find("//select[@aria-label='Local queue' and not(@disabled)]", "the queue picker");
    const queues = await session.execute(`return [...document.querySelector("select[aria-label='Local queue']").options].map((o) => o.value);`);
    assert.ok(queues.includes("TrovenaLabels") && queues.includes(QUEUE), queues.join(", "));
  });

  test("adds a queue with a size and two CUPS options and saves them to config.json", async () => {
    await click(`//select[@aria-label='Local queue']/option[@value=${JSON.stringify(QUEUE)}]`, "the queue option");
    await click(button("Add queue"));
    await find("//input[@id='desktop-printer-name-brother-ql-800']", "the new printer");
    await click("//label[@for='brother-ql-800-brother_ql_29mm_continuous_29mm']", "the 29 mm size");
    await click("//summary[contains(., 'Advanced CUPS options')]", "the advanced options");
    const field = "//textarea[@id='brother-ql-800-brother_ql_50mm_continuous_18mm-options']";
    await click(field, "the options field");
    await type(field, "media=Custom.50x18mm\uE007 fit-to-page ");
    assert.equal(await session.execute(`return document.getElementById("brother-ql-800-brother_ql_50mm_continuous_18mm-options").value;`), "media=Custom.50x18mm\n fit-to-page ");
    await click(button("Save"));
    await find(flash("Saved local printers"), "the saved flash");
    const config = JSON.parse(readFileSync(join(home, "config", "io.trovena.desktop", "config.json"), "utf8"));
    assert.deepEqual(config.printing, {
      printers: [
        {
          external_id: "brother-ql-800",
          name: "Brother QL-800",
          system_name: QUEUE,
          supported_label_profile_ids: ["brother_ql_29mm_continuous_29mm", "brother_ql_50mm_continuous_18mm"],
          print_options: [],
          print_options_by_label_profile: { brother_ql_50mm_continuous_18mm: ["media=Custom.50x18mm", "fit-to-page"] },
          capabilities: {},
        },
      ],
    });
    await dismissFlashes();
  });

  test("p on an item, Print: the flash names the printer, CUPS completes one job with the profile's options", async () => {
    await click("//button[@aria-label='Close local printers']", "the close button");
    await until(async () => /^\/databases\/\d+$/.test(await path()), { what: "back in the shell" });
    const search = await find("//input[@type='search' or @aria-label='Search items']", "the search box");
    await session.command("POST", `/element/${idOf(search)}/value`, { text: "lighthouse\uE007" });
    await until(async () => /\/items\/\d+$/.test(await path()) && (await path()), { what: "the item page" });
    itemPath = await path();
    await find("//h1[contains(., 'Lighthouse')] | //h2[contains(., 'Lighthouse')]", "the item");
    const before = await completedJobs();
    await openPrintDialog();
    assert.equal(await session.execute(`return document.getElementById("label-profile").value;`), "brother_ql_50mm_continuous_18mm");
    await click(button("Print"));
    await find(flash("Item label printed", "was sent to Brother QL-800."), "the printed flash", 30000);
    const after = await completedJobs();
    assert.equal(after.length, before.length + 1, after.join("\n"));
    const jobId = after.find((line) => !before.includes(line)).split(/\s+/)[0];
    // The scheduler keeps a finished job's attributes in its control file (c and the job number),
    // which it writes a moment after the job changed.
    const job = jobId.split("-").pop().padStart(5, "0");
    const controlFile = join(dirname(process.env.CUPS_SERVER), "spool", `c${job}`);
    const control = await until(() => existsSync(controlFile) && readFileSync(controlFile).toString("latin1"), {
      what: "the job's control file",
    });
    assert.match(control, /Custom\.50x18mm/);
    assert.match(control, /fit-to-page/);
    assert.deepEqual(readdirSync(appTmp), [], "the host's temporary folder is empty");
    await dismissFlashes();
  });

  test("a held queue gives the pending message and the dialog stays open", async () => {
    await cups("cupsdisable", QUEUE);
    try {
      await openPrintDialog();
      await click(button("Print"));
      await find(flash("Couldn't print item label", "is still pending after 20s"), "the pending message", 45000);
      await find("//*[@role='dialog' and .//*[normalize-space()='Print Item Tag']]", "the dialog, still open");
    } finally {
      await cups("cupsenable", QUEUE);
      await cups("cancel", "-a", QUEUE).catch(() => {});
    }
    await dismissFlashes();
  });

  test("a removed queue gives the not-found message", async () => {
    await cups("lpadmin", "-x", QUEUE);
    await click(button("Print"));
    const toast = await find(flash("Couldn't print item label"), "the failure flash", 30000);
    const text = await session.command("GET", `/element/${idOf(toast)}/text`);
    assert.match(text, /System printer "Brother_QL-800" was not found; available printers: .*TrovenaLabels/);
    await dismissFlashes();
    await cups("lpadmin", "-p", QUEUE, "-E", "-v", "file:///dev/null");
  });

  test("Preview PDF opens a second window that shows the label's PDF", async () => {
    const main = await session.command("GET", "/window");
    const before = await session.command("GET", "/window/handles");
    await click(button("Preview PDF"));
    const handles = await until(
      async () => {
        const all = await session.command("GET", "/window/handles");
        return all.length > before.length && all;
      },
      { what: "a second window" },
    );
    const preview = handles.find((handle) => !before.includes(handle));
    await session.command("POST", "/window", { handle: preview });
    await until(async () => (await session.command("GET", "/url")).startsWith("blob:trovena://localhost/"), {
      what: "the label's blob: URL in the second window",
    });
    await session.command("DELETE", "/window");
    await session.command("POST", "/window", { handle: main });
    await until(async () => (await session.command("GET", "/window/handles")).length === before.length, {
      what: "the preview window to close",
    });
    assert.equal(await path(), itemPath);
    await find("//*[@role='dialog' and .//*[normalize-space()='Print Item Tag']]", "the dialog, still open");
  });
});
