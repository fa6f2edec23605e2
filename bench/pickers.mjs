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
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { buildBundle, frontendDir as frontend, launchChromium, report, root, serveFolder } from "./harness.mjs";

const { values } = parseArgs({ options: { runs: { type: "string", default: "3" }, options: { type: "string", default: "2000" } } });
const reportMs = (name, list, goal) => report(name, list, goal, { digits: 1 });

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
await buildBundle({
  outDir,
  configFile: join(frontend, "vite.config.ts"),
  root: join(root, "bench/picker-harness"),
  mode: "production",
  // The harness sits outside the website's folder: its own imports of React come from there too.
  resolve: { alias: [{ find: /^(react|react-dom)(\/.*)?$/, replacement: `${join(frontend, "node_modules")}/$1$2` }] },
});
const site = await serveFolder(outDir, { immutableAssets: false });
const base = `http://127.0.0.1:${site.port}`;
const browser = await launchChromium();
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
  reportMs(`1. EntityPicker, ${values.options} options, key to paint`, figures.entity.keys, "<= 50 ms");
  reportMs("   main-thread task time per key", figures.entity.tasks, "—");
  reportMs("2. category grid filtering, key to paint", figures.category.keys, "<= 16 ms");
  reportMs("   main-thread task time per key", figures.category.tasks, "—");
} finally {
  await browser.close();
  site.close();
  rmSync(outDir, { recursive: true, force: true });
}
