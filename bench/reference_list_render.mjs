// Reference-list rendering benchmark: a reference-list settings page in Chromium with a list answer
// of 1,000 entries; the time from the answer's end to the frame in which all rows are in the page.
// The API is answered by the browser's request interception, so only the page's own work counts.
// The locations and owners pages have a default button in every row; the identifier types page has none.
//   (cd frontend && npm run build) && node bench/reference_list_render.mjs [--runs N] [--dist DIR]
//     [--page locations|identifier-types|owners]
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { extname, join, resolve } from "node:path";
import { parseArgs } from "node:util";

const root = resolve(import.meta.dirname, "..");
const { values } = parseArgs({
  options: {
    runs: { type: "string", default: "5" },
    entries: { type: "string", default: "1000" },
    dist: { type: "string", default: join(root, "frontend/dist") },
    page: { type: "string", default: "locations" },
  },
});
const PAGES = {
  locations: { key: "locations", title: "Locations", noun: "Location", record: (i) => ({ default: i === 0, items_count: i % 7 }) },
  "identifier-types": { key: "identifier_types", title: "Identifier Types", noun: "Identifier type", record: (i) => ({ identifiers_count: i % 7 }) },
  owners: { key: "owners", title: "Owners", noun: "Owner", record: (i) => ({ default: i === 0, type: i % 3 ? "self" : null, items_count: i % 7 }) },
};
const listPage = PAGES[values.page];
if (!listPage) throw new Error(`--page is one of ${Object.keys(PAGES).join(", ")}`);
const { chromium } = createRequire(join(root, "frontend/package.json"))("playwright-core");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".woff2": "font/woff2" };

const server = createServer(async (request, response) => {
  const path = new URL(request.url, "http://x").pathname;
  const file = path.startsWith("/assets/") ? join(values.dist, path) : join(values.dist, "index.html");
  try {
    const body = await readFile(file);
    response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const base = `http://127.0.0.1:${server.address().port}`;

const database = { id: 1, name: "Bench", role: "owner", item_number_prefix: "B-", first_item_number: 1, next_item_number: 1, item_number_padding: 3 };
const entries = Array.from({ length: Number(values.entries) }, (_, i) => ({
  id: i + 1,
  name: `${listPage.noun} ${String(i + 1).padStart(4, "0")} with a name of ordinary length`,
  ...listPage.record(i),
}));
const listPath = `/api/v1/databases/1/${listPage.key}`;

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--headless", "--no-sandbox", "--disable-gpu"] });
const figures = [];
for (let run = 0; run < Number(values.runs); run += 1) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  await page.route("**/api/v1/**", async (route) => {
    const url = new URL(route.request().url());
    const headers = { "access-control-allow-origin": base, "access-control-allow-credentials": "true" };
    const answers = {
      "/api/v1/user": { user: { id: 1, name: "Bench", email: "bench@example.test" } },
      "/api/v1/databases": { databases: [database] },
      [listPath]: { [listPage.key]: entries },
    };
    const json = answers[url.pathname];
    await route.fulfill(json ? { headers, json } : { status: 404, headers, json: { error: { code: "not_found" } } });
  });
  await page.goto(`${base}/databases/1/settings/${values.page}`);
  // Checked on every animation frame; the first frame that has all rows records its time.
  await page.waitForFunction(
    ([n, title]) => {
      if (document.querySelectorAll(`ul[aria-label="${title}"] > li`).length !== n) return false;
      window.__rendered ??= performance.now();
      return true;
    },
    [entries.length, listPage.title],
    { polling: "raf" },
  );
  const ms = await page.evaluate((path) => {
    const list = performance.getEntriesByType("resource").find((e) => e.name.endsWith(path));
    return window.__rendered - list.responseEnd;
  }, listPath);
  figures.push(ms);
  await context.close();
}
await browser.close();
server.close();
const sorted = [...figures].sort((a, b) => a - b);
console.log(`runs: ${figures.map((f) => f.toFixed(0)).join(", ")} ms`);
console.log(`median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, range ${sorted[0].toFixed(0)}–${sorted.at(-1).toFixed(0)} ms (${values.page}, ${entries.length} entries, answer end to all rows present)`);
