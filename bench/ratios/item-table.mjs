// The item table against its floor, in Chromium and in the app, on the large seed's 5,000 items at
// 100 a page: the app's time from the search answer (its performance mark "items:search-answer") to
// the new rows painted on "Next", against the same 100 rows inserted as static HTML into a static
// copy of the same page (the same styles, fonts and layout), from the moment the HTML is in hand.
// "Painted" is the same for both: the first task after the animation frame that follows the rows'
// arrival in the document, which runs once that frame has been rendered. (The app's own mark
// "items:table-painted" is taken in that frame's animation callback, before its style, layout and
// paint, so it is not used here.) App and floor take turns, pair by pair.
// Not a benchmark itself: bench/ratios.mjs runs it.
import { keepShaderCacheForBenchmarks, until } from "../../desktop/e2e/webdriver.mjs";
import { stopApp } from "../../desktop/e2e/signed-in-app.mjs";
import { startOnItemsTable } from "../desktop-items-page.mjs";
import { alternate, databaseId, desktopToken, launchChromium, signInWebsite, startWebsite } from "../harness.mjs";

/**
 * Runs in the page: copies the page as it stands (without its scripts' life: a deep clone), with the
 * table's rows taken out, over the live page (hidden meanwhile); inserts the rows back as HTML and
 * resolves with the time to the next animation frame; then puts the live page back.
 */
function staticRowsFloor() {
  const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
  // Frames until the page is drawn: a frame's animation callbacks wait for the previous frame's
  // raster, which for a whole new page takes a while without a GPU.
  const settle = async () => {
    for (let i = 0; i < 3; i++) await frame();
    await new Promise((done) => setTimeout(done, 250));
    await frame();
  };
  const live = document.getElementById("root");
  if (live.style.display === "none") throw new Error("the page is hidden: a floor run is under way");
  const rows = live.querySelector("[data-item-row-id]").parentElement;
  const html = rows.innerHTML;
  const path = [];
  for (let node = rows; node !== live; node = node.parentElement) path.unshift([...node.parentElement.children].indexOf(node));
  const copy = live.cloneNode(true);
  copy.removeAttribute("id");
  const copyRows = path.reduce((node, index) => node.children[index], copy);
  copyRows.replaceChildren();
  live.style.display = "none";
  document.body.append(copy);
  return settle()
    .then(() => {
      const started = performance.now();
      copyRows.innerHTML = html;
      return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now() - started), 0)));
    })
    .then(async (ms) => {
      copy.remove();
      live.style.display = "";
      await settle();
      return ms;
    });
}

/**
 * Runs in the page before "Next": window.__rowsPainted becomes a promise of the time from the
 * search answer to the render of the frame after the table's next change that follows the answer.
 */
function watchRows() {
  const table = document.querySelector("main[data-scroll-root]");
  window.__rowsPainted = new Promise((done, fail) => {
    setTimeout(() => fail(new Error("no new rows within 30 s")), 30000);
    const observer = new MutationObserver(() => {
      const answer = performance.getEntriesByName("items:search-answer").at(-1);
      if (!answer) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - answer.startTime), 0));
    });
    observer.observe(table, { childList: true, subtree: true });
  });
}

const ITEMS_STATE = (perPage) => JSON.stringify({ searchText: "", filters: [], sort: "created_at_desc", page: 1, perPage, selectedFilterId: "all", viewMode: "table" });

/** { app, floor } lists of `pairs` figures, in ms, in Chromium. */
export async function itemTableChromium({ pairs, frontend }) {
  const website = await startWebsite({ seed: "large", now: "2025-06-15", testControl: true, frontend });
  const browser = await launchChromium({ frontend });
  try {
    const { base, service } = website;
    const archive = await databaseId(service.url, await desktopToken(service.url), "Ada's archive");
    const context = await browser.newContext({ baseURL: base, viewport: { width: 1280, height: 860 }, locale: "en-US", timezoneId: "UTC" });
    const page = await context.newPage();
    await signInWebsite(page, base);
    await page.evaluate(([key, state]) => sessionStorage.setItem(key, state), [`trovena:items-state:${archive}`, ITEMS_STATE(100)]);
    await page.goto(`/databases/${archive}/items`);
    await page.getByText("Showing 1-100 of 5000").waitFor();
    const pager = page.getByRole("navigation", { name: "Item list pages" });
    let shown = 1;
    const appRun = async () => {
      await page.evaluate(() => performance.clearMarks());
      await page.evaluate(watchRows);
      await pager.getByRole("button", { name: "Next" }).click();
      shown += 1;
      const ms = await page.evaluate(() => window.__rowsPainted);
      await page.getByText(`Showing ${(shown - 1) * 100 + 1}-${shown * 100} of 5000`).waitFor();
      return ms;
    };
    const floorRun = () => page.evaluate(staticRowsFloor);
    await floorRun(); // not counted: the first copy of the page warms the style caches
    const runs = await alternate(pairs, appRun, floorRun);
    return { app: runs.measure, floor: runs.floor };
  } finally {
    await browser.close();
    await website.close();
  }
}

/** { app, floor } lists of `pairs` figures, in ms, in the app (`app`, a release build). */
export async function itemTableApp({ pairs, app }) {
  keepShaderCacheForBenchmarks();
  process.env.TROVENA_APP = app;
  const { fixture, session, page, showing } = await startOnItemsTable("ratio-items");
  try {
    let shown = 1;
    const appRun = async () => {
      await session.execute(`performance.clearMarks(); (${watchRows})();`);
      await page.click("//nav[@aria-label='Item list pages']//button[normalize-space()='Next']", "Next");
      shown += 1;
      const ms = await session.executeAsync("window.__rowsPainted.then(arguments[arguments.length - 1]);");
      await until(async () => (await showing()) === `Showing ${(shown - 1) * 100 + 1}-${shown * 100} of 5000`, { what: `page ${shown}` });
      return ms;
    };
    const floorRun = () => session.executeAsync(`(${staticRowsFloor})().then(arguments[arguments.length - 1]);`);
    await floorRun();
    const runs = await alternate(pairs, appRun, floorRun);
    return { app: runs.measure, floor: runs.floor };
  } finally {
    await stopApp(fixture);
  }
}
