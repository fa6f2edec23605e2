// Start-up benchmark: cold start to the page's first contentful paint, and idle memory (PSS of the
// host and its web process, and of every process of the app), of the app against a bare WebKitGTK
// window that loads the same bundle from disk. Runs inside scripts/with-test-services for a display:
//   scripts/with-test-services node bench/startup.mjs [--runs N] [--app PATH] [--dist DIR]
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { comm, descendants } from "../test-support/proc.mjs";
import { bareWindow, median } from "./harness.mjs";

const root = resolve(import.meta.dirname, "..");
const { values } = parseArgs({
  options: {
    runs: { type: "string", default: "5" },
    app: { type: "string", default: join(root, "build/rel/desktop/host/trovena") },
    dist: { type: "string", default: join(root, "frontend/dist") },
    idle: { type: "string", default: "3000" },
  },
});
const runs = Number(values.runs);
const idleMs = Number(values.idle);
if (!process.env.DISPLAY) throw new Error("no display: run inside scripts/with-test-services");
if (!existsSync(values.app)) throw new Error(`${values.app} is missing: build it (a build with the tests, whose app reaches only loopback: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/rel)`);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function pssKiB(pid) {
  try {
    const match = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

async function measure(command, args) {
  const home = mkdtempSync(join(tmpdir(), "trovena-bench-"));
  const paintFile = join(home, "first-paint");
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    NO_AT_BRIDGE: "1",
    SHELL_FIRST_PAINT_FILE: paintFile,
  };
  const started = performance.timeOrigin + performance.now();
  const child = spawn(command, args, { env, stdio: ["ignore", "ignore", "ignore"] });
  let painted;
  for (const end = Date.now() + 60000; Date.now() < end && painted === undefined; await sleep(5)) {
    if (existsSync(paintFile)) {
      const text = readFileSync(paintFile, "utf8").trim();
      if (text) painted = Number(text);
    }
  }
  if (painted === undefined) throw new Error(`${command} reported no first paint`);
  await sleep(idleMs);
  const tree = descendants(child.pid);
  const web = tree.filter((p) => comm(p).startsWith("WebKitWebProces"));
  const host = pssKiB(child.pid);
  const webPss = web.reduce((sum, p) => sum + pssKiB(p), 0);
  const all = host + tree.reduce((sum, p) => sum + pssKiB(p), 0);
  for (const p of [child.pid, ...tree]) {
    try {
      process.kill(p, "SIGKILL");
    } catch {}
  }
  await new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
  rmSync(home, { recursive: true, force: true });
  return { firstPaintMs: painted - started, hostAndWebMiB: (host + webPss) / 1024, allMiB: all / 1024 };
}

const bare = bareWindow();
const results = { app: [], bare: [] };
await measure(values.app, []); // warms the file cache for both: "cold" is a fresh profile, not a cold disk
for (let i = 0; i < runs; ++i) {
  results.app.push(await measure(values.app, []));
  results.bare.push(await measure(bare, [values.dist]));
}
const summary = (list) => ({
  firstPaintMs: median(list.map((r) => r.firstPaintMs)),
  hostAndWebMiB: median(list.map((r) => r.hostAndWebMiB)),
  allMiB: median(list.map((r) => r.allMiB)),
});
const app = summary(results.app);
const floor = summary(results.bare);
const row = (name, s) =>
  `${name.padEnd(12)} ${s.firstPaintMs.toFixed(0).padStart(8)} ms ${s.hostAndWebMiB.toFixed(1).padStart(9)} MiB ${s.allMiB.toFixed(1).padStart(9)} MiB`;
console.log(`median of ${runs} runs each (first paint; PSS host+web; PSS all processes)`);
console.log(row("app", app));
console.log(row("bare window", floor));
console.log(
  `ratio        ${(app.firstPaintMs / floor.firstPaintMs).toFixed(2).padStart(8)} x  ${(app.hostAndWebMiB / floor.hostAndWebMiB).toFixed(2).padStart(8)} x  ${(app.allMiB / floor.allMiB).toFixed(2).padStart(8)} x   (target: within 1.3x)`,
);
