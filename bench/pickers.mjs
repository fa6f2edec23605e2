// Picker benchmark in Chromium: the add-item wizard's two searchable pickers on a page of their own
// (bench/picker-harness, built with the website's Vite settings):
//   1. `EntityPicker` with 2,000 options: from a key in its field to the next frame painted;
//   2. the category grid's filtering over the service's categories, per key, the same way.
// "Key to paint" is the keydown's time stamp to the first animation frame after it (the frame
// that shows the new list). Each run is a fresh page; figures are per key over all runs.
// Chromium's TaskDuration metric (main-thread task time per key) is printed beside it: the load of
// the machine stretches it less than the wall clock.
// A benchmark, not a test: it prints figures and never fails on them.
//   node bench/pickers.mjs [--runs N] [--options N]
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { parseArgs } from "node:util";

const root = resolve(import.meta.dirname, "..");
const frontend = join(root, "frontend");
const requireFrontend = createRequire(join(frontend, "package.json"));
const { chromium } = requireFrontend("playwright-core");
const { build } = await import(requireFrontend.resolve("vite"));
const { values } = parseArgs({ options: { runs: { type: "string", default: "3" }, options: { type: "string", default: "2000" } } });

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const report = (name, list, goal) =>
  console.log(`${name}: median ${median(list).toFixed(1)} ms, range ${Math.min(...list).toFixed(1)}-${Math.max(...list).toFixed(1)} ms over ${list.length} (goal ${goal})`);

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

// Keys typed into the focused field, then deleted again: the list narrows and widens.
async function typeAndMeasure(page, cdp, text) {
  const taskMs = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value * 1000;
  await page.evaluate(() => {
    window.__keyTimes = [];
    document.addEventListener("keydown", (event) => {
      const started = event.timeStamp;
      requestAnimationFrame(() => requestAnimationFrame((frame) => window.__keyTimes.push(frame - started)));
    }, true);
  });
  const tasks = [];
  const press = async (key) => {
    const before = await taskMs();
    await page.keyboard.press(key);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
    tasks.push((await taskMs()) - before);
  };
  for (const key of text) await press(key === " " ? "Space" : key);
  for (let i = 0; i < text.length; i++) await press("Backspace");
  return { keys: await page.evaluate(() => window.__keyTimes), tasks };
}

const outDir = mkdtempSync(join(tmpdir(), "pickers-bench-"));
await build({
  configFile: join(frontend, "vite.config.ts"),
  root: join(root, "bench/picker-harness"),
  mode: "production",
  logLevel: "error",
  build: { outDir, emptyOutDir: true },
  // The harness sits outside the website's folder: its own imports of React come from there too.
  resolve: { alias: [{ find: /^(react|react-dom)(\/.*)?$/, replacement: `${join(frontend, "node_modules")}/$1$2` }] },
});
const site = await serve(outDir);
const base = `http://127.0.0.1:${site.address().port}`;
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--headless", "--no-sandbox", "--disable-gpu"] });
const figures = { entity: { keys: [], tasks: [] }, category: { keys: [], tasks: [] } };
try {
  for (let run = 0; run < Number(values.runs); run++) {
    for (const picker of ["entity", "category"]) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, locale: "en-US" });
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send("Performance.enable");
      await page.goto(`${base}/?picker=${picker}&options=${values.options}`);
      const field = picker === "entity" ? page.getByRole("combobox", { name: "Location" }) : page.getByLabel("Search categories");
      await field.click();
      await page.waitForTimeout(300);
      // "shelf 1" narrows 2,000 names step by step; the category text narrows the grid to one.
      const { keys, tasks } = await typeAndMeasure(page, cdp, picker === "entity" ? "shelf 1" : "electr");
      if (picker === "entity" && (await page.getByRole("option").count()) === 0) throw new Error("the picker's list did not open");
      figures[picker].keys.push(...keys);
      figures[picker].tasks.push(...tasks);
      await context.close();
    }
  }
  report(`1. EntityPicker, ${values.options} options, key to paint`, figures.entity.keys, "<= 50 ms");
  report("   main-thread task time per key", figures.entity.tasks, "—");
  report("2. category grid filtering, key to paint", figures.category.keys, "<= 16 ms");
  report("   main-thread task time per key", figures.category.tasks, "—");
} finally {
  await browser.close();
  site.close();
  rmSync(outDir, { recursive: true, force: true });
}
