// Dashboard and chunk benchmark in Chromium against the local service's large seed:
//   1. the dashboard's six requests: on each cold load of the dashboard, in how many tasks the page
//      called fetch for them and the time from the first call to the last. Each fetch call is
//      stamped with two markers: one cleared by a microtask (the same script callback) and one
//      cleared by a posted message (the same task, at most a task already queued before it);
//   2. chunk placement: which script chunks each step loads — a cold dashboard, a cold items
//      page, the add-item wizard opened by N, bulk edit opened from a selection — with their gzip
//      sizes, so a chunk loaded where it is not used shows.
// A benchmark, not a test: it prints figures and never fails on them.
//   node bench/dashboard-chunks.mjs [--runs N]
import { readFileSync } from "node:fs";
import { basename, join } from "node:path";
import { parseArgs } from "node:util";
import { gzipSync } from "node:zlib";
import { databaseId, desktopToken, launchChromium, median, signInWebsite, startWebsite } from "./harness.mjs";

const { values } = parseArgs({ options: { runs: { type: "string", default: "5" } } });

// Runs in the page before its scripts: every fetch call with its two markers.
function recordFetches() {
  const original = window.fetch;
  const channel = new MessageChannel();
  let tick = 0;
  let tickOpen = false;
  let task = 0;
  let taskOpen = false;
  channel.port1.onmessage = () => (taskOpen = false);
  window.__fetches = [];
  window.fetch = function (input, init) {
    if (!tickOpen) {
      tickOpen = true;
      tick += 1;
      queueMicrotask(() => (tickOpen = false));
    }
    if (!taskOpen) {
      taskOpen = true;
      task += 1;
      channel.port2.postMessage(0);
    }
    const url = input instanceof Request ? input.url : String(input);
    window.__fetches.push({ url, method: init?.method ?? "GET", at: performance.now(), tick, task });
    return original.call(this, input, init);
  };
}

const DASHBOARD_CALLS = [/\/stats$/, /\/loans\/active|\/active_loans|\/loans\b/, /\/tags$/, /\/items\/search$/];

const website = await startWebsite({ seed: "large", now: "2025-06-15", testControl: true, immutableAssets: false });
const { base, service } = website;
const outDir = website.dist;
const gzipKiB = (name) => (gzipSync(readFileSync(join(outDir, "assets", name))).length / 1024).toFixed(1);
const browser = await launchChromium();
try {
  const context = await browser.newContext({ baseURL: base, viewport: { width: 1280, height: 860 }, locale: "en-US", timezoneId: "UTC" });
  await context.addInitScript(recordFetches);
  let chunks = [];
  context.on("request", (request) => {
    const url = new URL(request.url());
    if (url.origin === base && url.pathname.endsWith(".js")) chunks.push(basename(url.pathname));
  });
  const page = await context.newPage();
  await signInWebsite(page, base);
  const archive = await databaseId(service.url, await desktopToken(service.url), "Ada's archive");

  // 1. The dashboard's requests, on cold loads.
  const spans = [];
  const ticks = [];
  const tasks = [];
  let counted = 0;
  let dashboardChunks = [];
  for (let run = 0; run < Number(values.runs); run++) {
    chunks = [];
    await page.goto(`/databases/${archive}`);
    await page.getByRole("region", { name: "Database summary" }).getByText(/items? tracked/).waitFor();
    await page.waitForLoadState("networkidle");
    if (run === 0) dashboardChunks = [...chunks];
    const calls = (await page.evaluate(() => window.__fetches)).filter((call) => call.url.includes(`/databases/${archive}/`) && DASHBOARD_CALLS.some((p) => p.test(new URL(call.url).pathname)));
    counted = calls.length;
    spans.push(calls.at(-1).at - calls[0].at);
    ticks.push(new Set(calls.map((c) => c.tick)).size);
    tasks.push(new Set(calls.map((c) => c.task)).size);
    if (run === 0) for (const c of calls) console.log(`   ${c.method} ${new URL(c.url).pathname} at +${(c.at - calls[0].at).toFixed(1)} ms, callback ${c.tick}, task ${c.task}`);
  }
  console.log(`1. dashboard requests (${counted} per load, goal: six started within one task), over ${spans.length} cold loads:`);
  console.log(`   script callbacks per load: ${ticks.join(", ")}; tasks per load: ${tasks.join(", ")}`);
  console.log(`   first to last fetch call: median ${median(spans).toFixed(2)} ms, range ${Math.min(...spans).toFixed(2)}-${Math.max(...spans).toFixed(2)} ms`);

  // 2. Chunk placement.
  // Cold loads list only the screens' own chunks by name (the shared ones are the same for both).
  const FEATURES = /^(dashboard-page|add-item-drawer|items-page|bulk-edit|item-filter-drawer)-/;
  const steps = [];
  const show = (title, list, cold = false) => {
    steps.push({ title, list });
    const total = list.reduce((sum, name) => sum + Number(gzipKiB(name)), 0);
    const named = cold ? list.filter((name) => FEATURES.test(name)) : list;
    console.log(`   ${title}: ${list.length} chunks, ${total.toFixed(1)} KiB gz${named.length ? `; ${cold ? "screens' own: " : ""}${named.map((name) => `${name} (${gzipKiB(name)} KiB gz)`).join(", ")}` : ""}`);
  };
  console.log("2. script chunks loaded");
  show("cold dashboard", dashboardChunks, true);
  chunks = [];
  await page.goto(`/databases/${archive}/items`);
  await page.getByText(/^Showing 1-/).waitFor();
  await page.waitForLoadState("networkidle");
  show("cold items page", chunks, true);
  chunks = [];
  await page.locator("body").press("n");
  await page.getByRole("dialog", { name: /^Add item/ }).waitFor();
  await page.waitForLoadState("networkidle");
  show("add-item wizard opened (N)", chunks);
  await page.keyboard.press("Escape");
  await page.getByRole("dialog", { name: /^Add item/ }).waitFor({ state: "detached" });
  chunks = [];
  await page.locator("[data-item-row-id]").first().getByRole("checkbox").click();
  await page.getByRole("toolbar", { name: "Bulk actions" }).or(page.getByLabel("Bulk actions")).getByRole("button", { name: "Bulk edit" }).click();
  await page.getByRole("dialog", { name: "Bulk edit items" }).waitFor();
  await page.waitForLoadState("networkidle");
  show("bulk edit opened", chunks);
  for (const feature of ["dashboard-page", "add-item-drawer"]) {
    const where = steps.filter((step) => step.list.some((name) => name.startsWith(`${feature}-`))).map((step) => step.title);
    console.log(`   ${feature} loaded at: ${where.join("; ") || "nowhere"}`);
  }
  await context.close();
} finally {
  await browser.close();
  await website.close();
}
