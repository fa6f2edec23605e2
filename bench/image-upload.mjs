// Image upload benchmark in Chromium against the local service: a 20 MiB PNG chosen in the item
// images editor, from the file input's change to its tile no longer reading "Uploading..." (read,
// base64, request, the service's checks and write), and the longest gap between animation frames
// meanwhile (the page should keep drawing while the file is read and sent).
// A benchmark, not a test: it prints figures and never fails on them.
//   node bench/image-upload.mjs [--runs N]
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { launchChromium, report, signInWebsite, startWebsite } from "./harness.mjs";
import { pngOfSize, watchUpload } from "./upload-bench-common.mjs";

const { values } = parseArgs({ options: { runs: { type: "string", default: "5" } } });

const website = await startWebsite({ immutableAssets: false });
const { base } = website;
const api = website.service.api;
const browser = await launchChromium();
const page = await (await browser.newContext({ baseURL: base, viewport: { width: 1280, height: 860 } })).newPage();
await signInWebsite(page, base);
const databases = await (await page.request.get(`${api}/api/v1/databases`, { headers: { Origin: base } })).json();
const db = databases.databases.find((d) => d.name === "Ada's home").id;
const found = await (await page.request.post(`${api}/api/v1/databases/${db}/items/search`, { headers: { Origin: base }, data: { query: { text: "Lighthouse" } } })).json();
await page.goto(`/databases/${db}/items/${found.items[0].id}`);
await page.getByRole("heading", { level: 1 }).waitFor();
await page.keyboard.press("m");
await page.getByRole("dialog", { name: "Edit images" }).waitFor();

// A file on disk, as a file chooser gives it (a buffer would be built inside the page by script).
const fileDir = mkdtempSync(join(tmpdir(), "upload-bench-file-"));
const file = join(fileDir, "large.png");
writeFileSync(file, pngOfSize(20 * 1024 * 1024));
const durations = [];
const gaps = [];
for (let run = 0; run < Number(values.runs); run++) {
  await page.evaluate(watchUpload, "large.png");
  await page.setInputFiles("#item-images-upload", file, { timeout: 300_000 });
  const result = await page.evaluate(() => window.__upload);
  if (process.env.UPLOAD_BENCH_DEBUG) console.log("long tasks", await page.evaluate(() => window.__longtasks));
  if (!result.text.includes("Make primary")) throw new Error(`upload failed: ${result.text}`);
  durations.push(result.ms);
  gaps.push(result.gap);
  await page.locator('[data-slot=image-tile][aria-label="large.png"]').getByRole("button", { name: "Remove" }).click();
}
report("20 MiB image, change to uploaded", durations, "none stated");
report("longest gap between animation frames", gaps, "<= 250 ms");
await browser.close();
await website.close();
rmSync(fileDir, { recursive: true, force: true });
