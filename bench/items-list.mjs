// Items list benchmark against the local service's large seed (5,000 items in one database):
//   1. the service's search with five filters (client-side time of POST /items/search);
//   2. in Chromium, from the search answer to the painted 100-row table (the page's
//      performance marks "items:search-answer" and "items:table-painted", one animation frame after
//      the rows are in the document);
//   3. in Chromium, the field picker's filtering over 26 fixed and 200 property fields, per key
//      (key down to the next animation frame);
//   4. returning to a page already fetched sends no request.
// Wall-clock figures depend on the machine's load; beside them it prints what the load touches less:
// the service process's CPU time per search (from /proc) and the page's main-thread task time
// (Chromium's TaskDuration metric) per table and per key.
// A benchmark, not a test: it prints figures and never fails on them.
//   node bench/items-list.mjs [--searches N] [--pages N] [--without-drawer-blur]
// --without-drawer-blur turns the drawer backdrop's blur off for the run: without a GPU, Chromium
// blurs the whole blurred area again on every frame in which anything over it changes.
import { parseArgs } from "node:util";
import { databaseId, desktopToken, launchChromium, processCpuMs as cpuMs, report, signInWebsite, startWebsite } from "./harness.mjs";

const { values } = parseArgs({
  options: { searches: { type: "string", default: "40" }, pages: { type: "string", default: "12" }, "without-drawer-blur": { type: "boolean", default: false } },
});
const reportMs = (name, list, goal) => report(name, list, goal, { digits: 1 });

const FIVE_FILTERS = [
  { field: "location_id", operator: "is_not_empty" },
  { field: "name", operator: "contains", value: "a" },
  { field: "created_at", operator: "gte", value: "2023-01-01" },
  { field: "warranty_status", operator: "equals", value: "active" },
  { field: "property", category_id: "book", key: "pages", operator: "gte", value: "200" },
];

const freshFilters = (i) =>
  FIVE_FILTERS.map((filter) => (filter.field === "created_at" ? { ...filter, value: `2023-01-${String(1 + (i % 28)).padStart(2, "0")}` } : filter));

// The same query page after page (what the pager sends), or with `fresh` a different one each time
// (the created_at bound moves a day), so nothing of the previous answer can be reused.
async function serviceSearch(service, pid, fresh = false) {
  const token = await desktopToken(service);
  const headers = { authorization: `Bearer ${token}`, "content-type": "application/json" };
  const archive = await databaseId(service, token, "Ada's archive");
  const times = [];
  let cpuStart = 0;
  for (let i = 0; i < Number(values.searches) + 3; i++) {
    if (i === 3) cpuStart = cpuMs(pid);
    const started = performance.now();
    const answer = await fetch(`${service}/api/v1/databases/${archive}/items/search`, {
      method: "POST",
      headers,
      body: JSON.stringify({ query: { text: "", filters: fresh ? freshFilters(i) : FIVE_FILTERS, sort: "name_asc", page: 1 + (i % 5), per_page: 50 } }),
    });
    const body = await answer.json();
    if (!answer.ok) throw new Error(JSON.stringify(body));
    if (i >= 3) times.push(performance.now() - started);
  }
  return { archive, times, cpuPerSearch: (cpuMs(pid) - cpuStart) / Number(values.searches) };
}

function pickerContext() {
  // 200 property fields over 10 categories, beside the 26 fixed fields.
  const categories = Array.from({ length: 10 }, (_, c) => ({
    id: `bench_${c}`,
    name: `Category ${c}`,
    fields: Array.from({ length: 20 }, (_, f) => ({ name: `field_${f}`, label: `Field ${c}.${f}`, type: "string" })),
  }));
  const empty = { locations: [], conditions: [], statuses: [], owners: [], assignees: [], sources: [], acquisition_types: [], warranty_types: [], identifier_types: [], tags: [] };
  return { categories, ...empty };
}

async function main() {
  const website = await startWebsite({ seed: "large", now: "2025-06-15", testControl: true, immutableAssets: false });
  const { base, service } = website;
  const api = service.api;
  const browser = await launchChromium();
  try {
    const { archive, times, cpuPerSearch } = await serviceSearch(service.url, service.pid);
    reportMs("1. service search, five filters over 5,000 items", times, "median <= 30 ms");
    console.log(`   service CPU time per search: ${cpuPerSearch.toFixed(1)} ms`);
    const fresh = await serviceSearch(service.url, service.pid, true);
    reportMs("   the same, a different query each time", fresh.times, "—");
    console.log(`   service CPU time per search: ${fresh.cpuPerSearch.toFixed(1)} ms`);

    const context = await browser.newContext({ baseURL: base, viewport: { width: 1280, height: 860 }, locale: "en-US", timezoneId: "UTC" });
    if (values["without-drawer-blur"]) {
      console.log("   (drawer backdrop blur turned off for this run)");
      await context.addInitScript(() =>
        document.addEventListener("DOMContentLoaded", () => {
          const style = document.createElement("style");
          style.textContent = '[data-slot="drawer-backdrop-blur"], [aria-label="Close drawer"] { backdrop-filter: none !important; }';
          document.head.append(style);
        }),
      );
    }
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Performance.enable");
    const taskMs = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value * 1000;
    await signInWebsite(page, base);
    await page.evaluate((key) => sessionStorage.setItem(key, JSON.stringify({ searchText: "", filters: [], sort: "created_at_desc", page: 1, perPage: 100, selectedFilterId: "all", viewMode: "table" })), `trovena:items-state:${archive}`);
    await page.goto(`/databases/${archive}/items`);
    const pager = page.getByRole("navigation", { name: "Item list pages" });
    await page.getByText("Showing 1-100 of 5000").waitFor();

    const paint = [];
    const paintTasks = [];
    for (let p = 2; p < 2 + Number(values.pages); p++) {
      await page.evaluate(() => performance.clearMarks());
      const tasksBefore = await taskMs();
      await pager.getByRole("button", { name: "Next" }).click();
      // Waited for in the page by a cheap timer, not by a locator: Playwright's text locators poll
      // the whole document every frame, which lengthens the very frames measured here.
      const ms = await page.evaluate(async () => {
        for (let tries = 0; tries < 500 && performance.getEntriesByName("items:table-painted").length === 0; tries++) await new Promise((r) => setTimeout(r, 10));
        const answer = performance.getEntriesByName("items:search-answer").at(-1);
        const painted = performance.getEntriesByName("items:table-painted").at(-1);
        return painted.startTime - answer.startTime;
      });
      await page.getByText(`Showing ${(p - 1) * 100 + 1}-${p * 100} of 5000`).waitFor();
      paint.push(ms);
      paintTasks.push((await taskMs()) - tasksBefore);
    }
    reportMs("2. search answer to painted 100-row table, Chromium", paint, "<= 50 ms");
    reportMs("   main-thread task time per page change (request, answer, render, paint)", paintTasks, "—");

    // 4. Back to a page fetched before: answered from the cache.
    let requests = 0;
    page.on("request", (request) => {
      if (request.url().endsWith("/items/search")) requests += 1;
    });
    await pager.getByRole("button", { name: "Previous" }).click();
    await page.getByText(`Showing ${(Number(values.pages)) * 100 + 1 - 100}-`, { exact: false }).first().waitFor();
    await page.waitForLoadState("networkidle");
    console.log(`4. returning to a fetched page: ${requests} search request(s) (goal 0)`);

    // 3. The field picker with 200 property fields.
    await page.route(`${api}/api/v1/databases/${archive}/items/search_context`, (route) =>
      route.fulfill({ json: pickerContext(), headers: { "access-control-allow-origin": base, "access-control-allow-credentials": "true" } }),
    );
    await page.keyboard.press("f");
    await page.getByRole("dialog", { name: "Item filters" }).waitFor();
    await page.waitForLoadState("networkidle");
    await page.keyboard.press("n");
    await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Field");
    await page.evaluate(() => {
      window.__keyTimes = [];
      document.addEventListener(
        "keydown",
        () => {
          const started = performance.now();
          requestAnimationFrame(() => window.__keyTimes.push(performance.now() - started));
        },
        true,
      );
    });
    const keyTasks = [];
    const press = async (key) => {
      const before = await taskMs();
      await page.keyboard.press(key);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      keyTasks.push((await taskMs()) - before);
    };
    await page.keyboard.press("f");
    await page.getByPlaceholder("Search fields…").waitFor();
    await page.waitForTimeout(200);
    for (let round = 0; round < 4; round++) {
      for (const key of "ield 1") await press(key === " " ? "Space" : key);
      for (let i = 0; i < 6; i++) await press("Backspace");
    }
    await page.waitForTimeout(100);
    const keys = (await page.evaluate(() => window.__keyTimes)).slice(1);
    reportMs("3. field picker filtering, 26 + 200 options, per key", keys, "<= 16 ms");
    reportMs("   main-thread task time per key", keyTasks, "—");
    await context.close();
  } finally {
    await browser.close();
    await website.close();
  }
}

await main();
