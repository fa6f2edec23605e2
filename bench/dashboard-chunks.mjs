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
import { spawn } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { basename, extname, join, normalize, resolve, sep } from "node:path";
import { parseArgs } from "node:util";
import { gzipSync } from "node:zlib";

const root = resolve(import.meta.dirname, "..");
const frontend = join(root, "frontend");
const requireFrontend = createRequire(join(frontend, "package.json"));
const { chromium } = requireFrontend("playwright-core");
const { build } = await import(requireFrontend.resolve("vite"));
const { values } = parseArgs({ options: { runs: { type: "string", default: "5" } } });

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function serve(dir) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".woff2": "font/woff2" };
  const server = createServer((request, response) => {
    const path = normalize(join(dir, decodeURIComponent(new URL(request.url, "http://x").pathname)));
    let file = path.startsWith(dir + sep) ? path : join(dir, "index.html");
    try {
      if (!statSync(file).isFile()) file = join(dir, "index.html");
    } catch {
      file = join(dir, "index.html");
    }
    response.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

async function startService(website) {
  const data = mkdtempSync(join(tmpdir(), "dashboard-chunks-service-"));
  const args = [join(root, "local-service/bin/local-service.mjs"), "--port", "0", "--seed", "large", "--now", "2025-06-15", "--test-control", "--quiet", "--data", data, "--website-origin", website];
  const child = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((ok, fail) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(text);
      if (match) ok(match[1]);
    });
    child.once("exit", (code) => fail(new Error(`local-service exited with ${code}`)));
  });
  return { url, stop: () => (child.kill("SIGTERM"), rmSync(data, { recursive: true, force: true })) };
}

const CONTROL = { "content-type": "application/json", "X-Trovena-Test-Control": "1" };

async function archiveId(service) {
  const verifier = randomBytes(32).toString("base64url");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const signIn = await fetch(`${service}/__control/sign-in`, { method: "POST", headers: CONTROL, body: JSON.stringify({ email: "ada@example.test", client_id: "desktop", code_challenge: challenge }) });
  const { code } = await signIn.json();
  const exchange = await fetch(`${service}/api/v1/auth/exchange`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ properties: { code, code_verifier: verifier } }) });
  const headers = { authorization: `Bearer ${(await exchange.json()).access_token}` };
  const databases = (await (await fetch(`${service}/api/v1/databases`, { headers })).json()).databases;
  return databases.find((d) => d.name === "Ada's archive").id;
}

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

const outDir = mkdtempSync(join(tmpdir(), "dashboard-chunks-site-"));
const site = await serve(outDir);
const base = `http://localhost:${site.address().port}`;
const service = await startService(base);
process.env.DEFAULT_BACKEND_ORIGIN = service.url.replace("127.0.0.1", "localhost");
await build({ root: frontend, mode: "production", logLevel: "error", build: { outDir, emptyOutDir: true } });
const gzipKiB = (name) => (gzipSync(readFileSync(join(outDir, "assets", name))).length / 1024).toFixed(1);
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking"] });
try {
  const context = await browser.newContext({ baseURL: base, viewport: { width: 1280, height: 860 }, locale: "en-US", timezoneId: "UTC" });
  await context.addInitScript(recordFetches);
  let chunks = [];
  context.on("request", (request) => {
    const url = new URL(request.url());
    if (url.origin === base && url.pathname.endsWith(".js")) chunks.push(basename(url.pathname));
  });
  const page = await context.newPage();
  await page.goto("/login");
  await page.waitForURL((url) => url.pathname === "/start");
  await page.getByLabel("Email address").fill("ada@example.test");
  await page.getByRole("button", { name: "Continue" }).click();
  await page.waitForURL((url) => url.origin === base && url.pathname.startsWith("/databases"));
  const archive = await archiveId(service.url);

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
  service.stop();
  site.close();
  rmSync(outDir, { recursive: true, force: true });
}
