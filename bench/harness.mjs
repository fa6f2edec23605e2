// What the benchmarks share: the local service on a free port, the web bundle built for it and
// served as the website's host serves it, Chromium, the website's sign-in, and the figures' summary
// (median and range, the machine's load, alternating pairs of a measurement and its floor).
// Not a benchmark itself.
import { execFileSync, spawn } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { availableParallelism, loadavg, tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";

export const root = resolve(import.meta.dirname, "..");
export const frontendDir = join(root, "frontend");
const SERVICE_BIN = join(root, "local-service/bin/local-service.mjs");

/** `require` from a web UI checkout (its node_modules): playwright-core, vite. */
export const requireFrom = (frontend = frontendDir) => createRequire(join(frontend, "package.json"));

export const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

/** "median M ms, range A-B ms over N" with `digits` decimals. */
export const describe = (list, { unit = "ms", digits = 0 } = {}) =>
  `median ${median(list).toFixed(digits)} ${unit}, range ${Math.min(...list).toFixed(digits)}-${Math.max(...list).toFixed(digits)} ${unit} over ${list.length}`;

export const report = (name, list, goal, options = {}) => console.log(`${name}: ${describe(list, options)}${goal ? ` (goal ${goal})` : ""}`);

/** The 1, 5 and 15 minute load averages, and the number of cores they compare to. */
export const load = () => `${loadavg().map((l) => l.toFixed(2)).join(", ")} (cores: ${availableParallelism()})`;

/**
 * Runs `pairs` alternating pairs of the measurement and its floor, the order swapped every pair so
 * neither always runs second (on a warmer cache, or as a busy spell ends). Each callback returns one
 * figure or an object of named figures; the result keeps them per name.
 */
export async function alternate(pairs, measure, floor) {
  const out = { measure: [], floor: [] };
  for (let pair = 0; pair < pairs; pair++) {
    const order = pair % 2 === 0 ? ["measure", "floor"] : ["floor", "measure"];
    for (const which of order) out[which].push(await (which === "measure" ? measure : floor)(pair));
  }
  return out;
}

/**
 * Runs `rounds` rounds of every measurement in `runs` (name → callback), each round starting with
 * the next one, so that none always runs first or last. The result keeps each one's figures by name.
 */
export async function takeTurns(rounds, runs) {
  const names = Object.keys(runs);
  const out = Object.fromEntries(names.map((name) => [name, []]));
  for (let round = 0; round < rounds; round++) {
    const first = round % names.length;
    for (const name of [...names.slice(first), ...names.slice(0, first)]) out[name].push(await runs[name](round));
  }
  return out;
}

/** The figures of `name` from alternate()'s lists of objects. */
export const pick = (list, name) => list.map((entry) => entry[name]);

/** The ratio of the medians, and the range of the pairs' own ratios. */
export function ratio(measured, floor) {
  const pairs = measured.map((m, i) => m / floor[i]);
  return { ratio: median(measured) / median(floor), low: Math.min(...pairs), high: Math.max(...pairs) };
}

export const describeRatio = ({ ratio: r, low, high }) => `${r.toFixed(2)}x (pairs ${low.toFixed(2)}-${high.toFixed(2)}x)`;

/**
 * The local service on a free port. `url` is its loopback address, `api` the same as the web bundle
 * names it (localhost, so the website's cookies are same-site). Stopped with `stop()`. A `data`
 * folder of the caller's is kept (one already filled is used as it is); without one it has its own.
 * @param {{ seed?: string, now?: string, testControl?: boolean, websiteOrigins?: string[], data?: string }} [options]
 */
export async function startService({ seed = "test", now, testControl = false, websiteOrigins = [], data } = {}) {
  const own = data === undefined;
  const folder = data ?? mkdtempSync(join(tmpdir(), "trovena-bench-service-"));
  const args = [SERVICE_BIN, "--port", "0", "--seed", seed, "--quiet", "--data", folder];
  if (now) args.push("--now", now);
  if (testControl) args.push("--test-control");
  for (const origin of websiteOrigins) args.push("--website-origin", origin);
  const child = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const url = await new Promise((ok, fail) => {
    const onData = (chunk) => {
      output += chunk;
      const ready = /local-service: listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (ready) ok(ready[1]);
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", onData);
    child.once("exit", (code) => fail(new Error(`local-service exited with ${code}: ${output}`)));
  });
  return {
    url,
    api: url.replace("127.0.0.1", "localhost"),
    pid: child.pid,
    child,
    stop: async () => {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      if (own) rmSync(folder, { recursive: true, force: true });
    },
  };
}

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".json": "application/json",
};

/**
 * A folder served as the website's host serves the bundle: files as they are, the entry document
 * for every other path, assets cached as immutable (unless `immutableAssets` is false, for benchmarks
 * that count the requests of repeated loads). `routes` answers chosen paths itself
 * (path → (request, response) => void). Files are read per request, so the folder may be filled later.
 */
export async function serveFolder(dir, { routes = {}, immutableAssets = true } = {}) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    if (Object.hasOwn(routes, path)) return routes[path](request, response);
    const candidate = normalize(join(dir, path));
    const inside = candidate.startsWith(dir + sep);
    const file = inside && existsSync(candidate) && statSync(candidate).isFile() ? candidate : join(dir, "index.html");
    const headers = { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream", "X-Content-Type-Options": "nosniff" };
    if (immutableAssets && path.startsWith("/assets/")) headers["Cache-Control"] = "public, max-age=31536000, immutable";
    response.writeHead(200, headers);
    response.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const { port } = server.address();
  return { port, origin: `http://localhost:${port}`, close: () => new Promise((r) => server.close(r)) };
}

/** A production build of the web UI (or of `root`, another Vite entry) into `outDir`, its API at `api`. */
export async function buildBundle({ outDir, api, frontend = frontendDir, ...config }) {
  const { build } = await import(requireFrom(frontend).resolve("vite"));
  const before = process.env.DEFAULT_BACKEND_ORIGIN;
  if (api !== undefined) process.env.DEFAULT_BACKEND_ORIGIN = api;
  try {
    await build({ root: frontend, mode: "production", logLevel: "error", ...config, build: { outDir, emptyOutDir: true, ...config.build } });
  } finally {
    if (before === undefined) delete process.env.DEFAULT_BACKEND_ORIGIN;
    else process.env.DEFAULT_BACKEND_ORIGIN = before;
  }
}

/**
 * The website as a visitor meets it: a folder served on loopback, the service told that origin,
 * and the bundle built into the folder for the service. `routes` and `immutableAssets` as for serveFolder.
 */
export async function startWebsite({ seed = "test", now, testControl = false, frontend = frontendDir, routes, immutableAssets, build = true } = {}) {
  const work = mkdtempSync(join(tmpdir(), "trovena-bench-site-"));
  const dist = join(work, "dist");
  const site = await serveFolder(dist, { routes, immutableAssets });
  const service = await startService({ seed, now, testControl, websiteOrigins: [site.origin], data: join(work, "service") });
  try {
    if (build) await buildBundle({ outDir: dist, api: service.api, frontend });
  } catch (error) {
    await service.stop();
    await site.close();
    throw error;
  }
  return {
    base: site.origin,
    dist,
    service,
    close: async () => {
      await service.stop();
      await site.close();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

/** Debian's Chromium, headless, through Playwright. */
export async function launchChromium({ frontend = frontendDir, args = [] } = {}) {
  const { chromium } = requireFrom(frontend)("playwright-core");
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run", ...args],
  });
}

/** Signs Ada in on the website in `page` (its context's base URL is the site), landing in the database list. */
export async function signInWebsite(page, base, email = "ada@example.test") {
  await page.goto("/login");
  await page.waitForURL((url) => url.pathname === "/start");
  await page.getByLabel("Email address").fill(email);
  await page.getByRole("button", { name: "Continue" }).click();
  await page.waitForURL((url) => url.origin === base && url.pathname.startsWith("/databases"));
}

export const CONTROL_HEADERS = { "content-type": "application/json", "X-Trovena-Test-Control": "1" };

/** A desktop bearer token for Ada, through the service's test control (started with testControl). */
export async function desktopToken(serviceUrl, email = "ada@example.test") {
  const verifier = randomBytes(32).toString("base64url");
  const challenge = createHash("sha256").update(verifier).digest("base64url");
  const signIn = await fetch(`${serviceUrl}/__control/sign-in`, {
    method: "POST",
    headers: CONTROL_HEADERS,
    body: JSON.stringify({ email, client_id: "desktop", code_challenge: challenge }),
  });
  const { code } = await signIn.json();
  const exchange = await fetch(`${serviceUrl}/api/v1/auth/exchange`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ properties: { code, code_verifier: verifier } }),
  });
  return (await exchange.json()).access_token;
}

/** The id of the database named `name` of the token's user. */
export async function databaseId(serviceUrl, token, name) {
  const answer = await (await fetch(`${serviceUrl}/api/v1/databases`, { headers: { authorization: `Bearer ${token}` } })).json();
  const found = answer.databases.find((d) => d.name === name);
  if (!found) throw new Error(`no database named ${name}`);
  return found.id;
}

/** CPU milliseconds (user + system) a process has used, from /proc. */
export function processCpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
}

/** The bare WebKitGTK window (startup_bare_window.c), compiled into build/bench when its source is newer. */
export function bareWindow() {
  const source = join(root, "bench/startup_bare_window.c");
  const binary = join(root, "build/bench/startup_bare_window");
  if (!existsSync(binary) || statSync(binary).mtimeMs < statSync(source).mtimeMs) {
    execFileSync("mkdir", ["-p", join(root, "build/bench")]);
    const flags = execFileSync("pkg-config", ["--cflags", "--libs", "webkit2gtk-4.1"], { encoding: "utf8" }).trim().split(/\s+/);
    execFileSync("cc", ["-O2", "-o", binary, source, ...flags], { stdio: "inherit" });
  }
  return binary;
}

/**
 * When a process started, in epoch ms (from /proc: its start in clock ticks since boot, and the
 * machine's uptime read now), to within about 10 ms.
 */
export function processStartEpochMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  const startedAfterBoot = (Number(fields[19]) * 1000) / 100;
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]) * 1000;
  return Date.now() - uptime + startedAfterBoot;
}
