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
import { deflateSync } from "node:zlib";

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
const report = (name, list, goal) =>
  console.log(`${name}: median ${median(list).toFixed(0)} ms, range ${Math.min(...list).toFixed(0)}-${Math.max(...list).toFixed(0)} ms over ${list.length} (goal ${goal})`);

/** A PNG of exactly `size` bytes: noise pixels (so nothing compresses) padded by a private chunk. */
function pngOfSize(size) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(64, 0);
  header.writeUInt32BE(64, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.concat(Array.from({ length: 64 }, () => Buffer.concat([Buffer.from([0]), Buffer.alloc(64 * 3, 0x7f)])));
  const start = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header), chunk("IDAT", deflateSync(rows))]);
  const end = chunk("IEND", Buffer.alloc(0));
  const padding = size - start.length - end.length - 12;
  const filler = Buffer.alloc(padding);
  for (let i = 0; i < padding; i++) filler[i] = (i * 2654435761) >>> 24;
  const png = Buffer.concat([start, chunk("prVt", filler), end]);
  if (png.length !== size) throw new Error(`PNG of ${png.length} bytes`);
  return png;
}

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
  await page.evaluate(() => {
    window.__longtasks = [];
    window.__longtaskObserver ??= new PerformanceObserver((list) => window.__longtasks.push(...list.getEntries().map((e) => Math.round(e.duration))));
    window.__longtaskObserver.observe({ type: "longtask" });
    const input = document.getElementById("item-images-upload");
    window.__upload = new Promise((done) => {
      let started = 0;
      let last = 0;
      let longest = 0;
      const frame = (now) => {
        if (started === 0) return;
        if (last) longest = Math.max(longest, now - last);
        last = now;
        const tile = document.querySelector('[data-slot=image-tile][aria-label="large.png"]');
        if (tile && !tile.textContent.includes("Uploading...")) done({ ms: performance.now() - started, gap: longest, text: tile.textContent });
        else requestAnimationFrame(frame);
      };
      input.addEventListener("change", () => {
        started = performance.now();
        requestAnimationFrame(frame);
      }, { capture: true, once: true });
    });
  });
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
