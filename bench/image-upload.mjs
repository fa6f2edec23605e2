// Image upload benchmark in Chromium against the local service: a 20 MiB PNG chosen in the item
// images editor, from the file input's change to its tile no longer reading "Uploading..." (read,
// base64, request, the service's checks and write), and the longest gap between animation frames
// meanwhile (the page should keep drawing while the file is read and sent).
// A benchmark, not a test: it prints figures and never fails on them.
//   node bench/image-upload.mjs [--runs N]
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { parseArgs } from "node:util";
import { pngOfSize, report, watchUpload } from "./upload-bench-common.mjs";

const root = resolve(import.meta.dirname, "..");
const frontend = join(root, "frontend");
const requireFrontend = createRequire(join(frontend, "package.json"));
const { chromium } = requireFrontend("playwright-core");
const { build } = await import(requireFrontend.resolve("vite"));
const { values } = parseArgs({ options: { runs: { type: "string", default: "5" } } });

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
  const data = mkdtempSync(join(tmpdir(), "upload-bench-service-"));
  const args = [join(root, "local-service/bin/local-service.mjs"), "--port", "0", "--seed", "test", "--test-control", "--quiet", "--data", data, "--website-origin", website];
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
  return { url, pid: child.pid, stop: () => (child.kill("SIGTERM"), rmSync(data, { recursive: true, force: true })) };
}

const website = await serve(mkdtempSync(join(tmpdir(), "upload-bench-site-")));
const siteUrl = `http://localhost:${website.address().port}`;
const service = await startService(siteUrl);
const api = service.url.replace("127.0.0.1", "localhost");
const outDir = mkdtempSync(join(tmpdir(), "upload-bench-dist-"));
process.env.DEFAULT_BACKEND_ORIGIN = api;
await build({ root: frontend, mode: "production", logLevel: "warn", build: { outDir, emptyOutDir: true } });
website.close();
const site = await serve(outDir);
const base = `http://localhost:${site.address().port}`;
// The service was told the first address; this one must be the same origin, so restart it there.
service.stop();
const service2 = await startService(base);
const api2 = service2.url.replace("127.0.0.1", "localhost");
if (api2 !== api) {
  process.env.DEFAULT_BACKEND_ORIGIN = api2;
  await build({ root: frontend, mode: "production", logLevel: "warn", build: { outDir, emptyOutDir: true } });
}

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--headless", "--no-sandbox", "--disable-gpu"] });
const page = await (await browser.newContext({ baseURL: base, viewport: { width: 1280, height: 860 } })).newPage();
await page.goto("/login");
await page.waitForURL((url) => url.pathname === "/start");
await page.getByLabel("Email address").fill("ada@example.test");
await page.getByRole("button", { name: "Continue" }).click();
await page.waitForURL((url) => url.origin === base && url.pathname.startsWith("/databases"));
const databases = await (await page.request.get(`${api2}/api/v1/databases`, { headers: { Origin: base } })).json();
const db = databases.databases.find((d) => d.name === "Ada's home").id;
const found = await (await page.request.post(`${api2}/api/v1/databases/${db}/items/search`, { headers: { Origin: base }, data: { query: { text: "Lighthouse" } } })).json();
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
site.close();
service2.stop();
rmSync(outDir, { recursive: true, force: true });
rmSync(fileDir, { recursive: true, force: true });
