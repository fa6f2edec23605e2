// First-screen benchmark: the time from navigation start to the database shell with its data
// painted, for a returning user who opens the site (or the app) at "/" and lands in the database
// opened last. Cold and warm, on the website in Chromium and in the desktop app.
//
//   node bench/first-screen.mjs [--runs N] [--skip-desktop]                      (website only without a display)
//   scripts/with-test-services node bench/first-screen.mjs [--runs N] [--app PATH] (both)
//   add --trace for each visit's resource timings, --frontend DIR to measure another checkout's web UI
//
// Website: a production build pointed at the local service, served on loopback with the bundle's
// hosting rules (assets cached as immutable). Cold is a fresh browser profile (empty HTTP cache)
// with the signed-in user's cookies and storage; warm is the next visit in the same profile.
// Desktop: cold is the first page of a freshly started app; warm is a reload in the running app.
// The desktop figure is read by polling the page over WebDriver every 10 ms, so it is up to about
// 10 ms late.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { describe, launchChromium, load, signInWebsite, startService, startWebsite } from "./harness.mjs";
import { SHELL_READY, watcherScript } from "./ratios/first-screen-marks.mjs";

const root = resolve(import.meta.dirname, "..");
const { values } = parseArgs({
  options: {
    // Another checkout's web UI (with its node_modules), to compare two versions on one machine.
    frontend: { type: "string", default: join(root, "frontend") },
    runs: { type: "string", default: "5" },
    app: { type: "string", default: join(root, "build/rel/desktop/host/trovena") },
    "skip-desktop": { type: "boolean", default: false },
    "skip-website": { type: "boolean", default: false },
    trace: { type: "boolean", default: false },
    // Writes a Chromium trace of each website visit into this folder and prints the main thread's
    // timeline: what ran when, and where the time between the answers and the paint went.
    profile: { type: "string" },
  },
});
const runs = Number(values.runs);
const frontend = resolve(values.frontend);

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  return `${describe(samples)} (${sorted.map((s) => s.toFixed(0)).join(", ")})`;
}

const cpuTimes = [];
const TRACE_CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8.execute", "blink.user_timing", "loading", "disabled-by-default-v8.cpu_profiler"];

/** Self time of the sampled functions on the page's main thread before `until` ms, highest first. */
function topFunctions(events, pid, t0, until, count = 25) {
  const nodes = new Map();
  const self = new Map();
  for (const profile of events.filter((e) => e.pid === pid && e.name === "Profile")) {
    let ts = profile.args.data.startTime;
    for (const chunk of events.filter((e) => e.pid === pid && e.name === "ProfileChunk" && e.id === profile.id)) {
      const data = chunk.args.data.cpuProfile ?? {};
      for (const node of data.nodes ?? []) nodes.set(node.id, node);
      const deltas = chunk.args.data.timeDeltas ?? [];
      (data.samples ?? []).forEach((sample, index) => {
        const previous = ts;
        ts += deltas[index] ?? 0;
        if ((ts - t0) / 1000 > until || ts < t0) return;
        const frame = nodes.get(sample)?.callFrame;
        if (!frame) return;
        const key = `${frame.functionName || "(anonymous)"} ${(frame.url ?? "").replace(/^.*\//, "")}:${frame.lineNumber}:${frame.columnNumber}`;
        self.set(key, (self.get(key) ?? 0) + (ts - previous) / 1000);
      });
    }
  }
  return [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, count).map(([key, ms]) => `      ${ms.toFixed(1).padStart(6)} ms  ${key}`).join("\n");
}

/**
 * The renderer main thread of a trace from navigation start to `until` ms: its long tasks with what
 * they ran, and the time per kind (script, style, layout, paint, parse, idle).
 */
function mainThreadTimeline(trace, until) {
  const events = trace.traceEvents ?? trace;
  const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain" &&
    events.some((n) => n.pid === e.pid && n.name === "navigationStart" && n.args?.data?.documentLoaderURL?.startsWith("http")));
  if (!main) return "    (no renderer main thread in the trace)";
  const onMain = events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X");
  const nav = events.find((e) => e.pid === main.pid && e.name === "navigationStart" && e.args?.data?.documentLoaderURL?.startsWith("http"));
  const t0 = nav.ts;
  const at = (e) => (e.ts - t0) / 1000;
  const kinds = { script: 0, style: 0, layout: 0, paint: 0, parse: 0, gc: 0, other: 0 };
  const kindOf = (name) =>
    /^(EvaluateScript|FunctionCall|TimerFire|FireAnimationFrame|v8\.compile|v8\.run|RunMicrotasks|EventDispatch|v8\.evaluateModule|ParseHTML)$/.test(name) ? (name === "ParseHTML" ? "parse" : "script")
    : /^(UpdateLayoutTree|RecalculateStyles|ParseAuthorStyleSheet)$/.test(name) ? "style"
    : /^(Layout|UpdateLayerTree|PrePaint)$/.test(name) ? "layout"
    : /^(Paint|PaintImage|Layerize|Commit|CompositeLayers)$/.test(name) ? "paint"
    : /GC|MinorGC|MajorGC/.test(name) ? "gc" : null;
  const tasks = onMain.filter((e) => e.name === "RunTask" && at(e) >= -1 && at(e) <= until).sort((a, b) => a.ts - b.ts);
  const lines = [];
  for (const task of tasks) {
    const inside = onMain.filter((e) => e !== task && e.ts >= task.ts && e.ts + (e.dur ?? 0) <= task.ts + task.dur);
    // Time by kind, counting each top-most classified event once.
    const classified = inside.filter((e) => kindOf(e.name)).sort((a, b) => a.ts - b.ts);
    let end = -Infinity;
    const own = {};
    for (const e of classified) {
      if (e.ts < end) continue;
      end = e.ts + e.dur;
      const kind = kindOf(e.name);
      own[kind] = (own[kind] ?? 0) + e.dur / 1000;
      kinds[kind] += e.dur / 1000;
    }
    const dur = task.dur / 1000;
    kinds.other += Math.max(0, dur - Object.values(own).reduce((a, b) => a + b, 0));
    if (dur < 3) continue;
    const what = classified
      .filter((e) => e.dur / 1000 >= 1)
      .slice(0, 6)
      .map((e) => {
        const url = e.args?.data?.url ?? e.args?.data?.stackTrace?.[0]?.url ?? "";
        return `${e.name}${url ? " " + url.replace(/^.*\//, "") : ""} ${(e.dur / 1000).toFixed(0)}`;
      });
    lines.push(`    ${at(task).toFixed(0).padStart(5)} +${dur.toFixed(0).padStart(4)} ms  ${what.join(", ")}`);
  }
  const busy = Object.entries(kinds).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(", ");
  // CPU time of the main thread's tasks (the trace's thread time): what a busy machine inflates least.
  const cpu = tasks.reduce((sum, task) => sum + (task.tdur ?? 0) / 1000, 0);
  cpuTimes.push(cpu);
  return `${lines.join("\n")}\n    main thread until the first screen (ms): ${busy}; its tasks' CPU time ${cpu.toFixed(0)} ms\n    sampled self time:\n${topFunctions(events, main.pid, t0, until)}`;
}

async function website() {
  const website = await startWebsite({ frontend });
  const { base } = website;
  try {
    const browser = await launchChromium({ frontend });
    // Sign in once as a visitor would, and open the database so that it is the remembered one.
    const first = await browser.newContext({ baseURL: base, viewport: { width: 1280, height: 860 } });
    const page = await first.newPage();
    await signInWebsite(page, base);
    const databaseName = "Ada's home";
    await page.getByRole("link", { name: /Ada's home/ }).click();
    await page.waitForURL(/\/databases\/\d+$/);
    await page.getByRole("button", { name: "Account menu" }).filter({ hasText: databaseName }).waitFor();
    const state = await first.storageState();
    await first.close();

    const cold = [];
    const warm = [];
    const coldDashboard = [];
    const warmDashboard = [];
    let dashboardTimes = coldDashboard;
    let visits = 0;
    const visit = async (context) => {
      const tab = await context.newPage();
      const traceFile = values.profile ? join(resolve(values.profile), `visit-${(visits += 1)}.json`) : null;
      if (traceFile) {
        mkdirSync(dirname(traceFile), { recursive: true });
        await browser.startTracing(tab, { path: traceFile, categories: TRACE_CATEGORIES });
      }
      const marks = {};
      const bothMarks = new Promise((resolveMarks, reject) => {
        const timer = setTimeout(() => reject(new Error(`no first screen within 30 s (at ${tab.url()})`)), 30000);
        tab.on("console", (message) => {
          const [tag, name, at] = message.text().split(" ");
          if (tag !== "bench-mark") return;
          marks[name] = Number(at);
          if (marks["first-screen"] !== undefined && marks["dashboard-data"] !== undefined) {
            clearTimeout(timer);
            resolveMarks();
          }
        });
      });
      await tab.goto("/", { waitUntil: "commit" });
      await bothMarks;
      if (!/\/databases\/\d+$/.test(new URL(tab.url()).pathname)) throw new Error(`landed on ${tab.url()}`);
      const ms = marks["first-screen"];
      dashboardTimes.push(marks["dashboard-data"]);
      if (traceFile) {
        await browser.stopTracing();
        console.log(`  ${traceFile}: ${ms.toFixed(0)} ms\n${mainThreadTimeline(JSON.parse(readFileSync(traceFile, "utf8")), ms)}`);
      }
      if (values.trace) {
        const entries = await tab.evaluate(() =>
          performance.getEntriesByType("resource").map((e) => `${e.startTime.toFixed(0).padStart(5)}–${e.responseEnd.toFixed(0).padStart(5)} ${e.transferSize === 0 ? "cache" : "net  "} ${e.name.replace(location.origin, "")}`),
        );
        console.log(`  visit: ${ms.toFixed(0)} ms, dashboard data ${marks["dashboard-data"].toFixed(0)} ms\n    ${entries.join("\n    ")}`);
      }
      await tab.close();
      return ms;
    };
    for (let run = 0; run < runs; run += 1) {
      const context = await browser.newContext({ baseURL: base, viewport: { width: 1280, height: 860 }, storageState: state });
      await context.addInitScript(watcherScript(databaseName));
      dashboardTimes = coldDashboard;
      cold.push(await visit(context));
      dashboardTimes = warmDashboard;
      warm.push(await visit(context));
      await context.close();
    }
    await browser.close();
    return { cold, warm, coldDashboard, warmDashboard };
  } finally {
    await website.close();
  }
}

async function desktop() {
  const { Session, isolatedAppEnv, until, keepShaderCacheForBenchmarks } = await import(join(root, "desktop/e2e/webdriver.mjs"));
  const { signInBrowserScript } = await import(join(root, "desktop/e2e/signed-in-app.mjs"));
  keepShaderCacheForBenchmarks();
  if (!process.env.DISPLAY) throw new Error("no display: run inside scripts/with-test-services");
  if (!existsSync(values.app)) throw new Error(`${values.app} is missing: build it (see the usage above)`);
  const home = mkdtempSync(join(tmpdir(), "trovena-bench-first-screen-app-"));
  const service = await startService({ data: join(home, "service") });
  // The user's browser for the host's sign-in: submits the service's form for Ada.
  const browserScript = join(home, "browser.cjs");
  writeFileSync(browserScript, signInBrowserScript({ serviceUrl: service.url }));
  chmodSync(browserScript, 0o755);
  const configDir = join(home, "config", "io.trovena.desktop");
  mkdirSync(configDir, { recursive: true });
  writeFileSync(join(configDir, "config.json"), JSON.stringify({ backend_origin: service.url }, null, 2));
  const env = isolatedAppEnv(home, { BROWSER: browserScript });
  const databaseName = "Ada's home";
  const shellPainted = (session) =>
    until(
      () =>
        session.execute(
          `const DATABASE_NAME = ${JSON.stringify(databaseName)};
           return !window.__benchLeft && ${SHELL_READY} && /^\\/databases\\/\\d+$/.test(location.pathname) ? performance.now() : false;`,
        ),
      { interval: 10, timeout: 30000, what: "the database shell" },
    ).catch(async (failure) => {
      const where = await session.execute("return location.pathname + ' | ' + document.body.innerText.slice(0, 300);").catch(() => "?");
      throw new Error(`${failure.message} (at ${where})`);
    });

  const cold = [];
  const warm = [];
  try {
    // Sign in once and open the database, so that the next starts land in it.
    let session = await Session.start({ app: values.app, env });
    await until(() => session.execute("return location.pathname === '/login' && document.readyState === 'complete';"), { what: "the sign-in page" });
    await until(
      () =>
        session.execute(
          `const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Sign in with browser"); if (b) b.click(); return Boolean(b);`,
        ),
      { what: "the sign-in button" },
    );
    await until(() => session.execute(`const a = [...document.querySelectorAll("a")].find((l) => l.textContent.includes(${JSON.stringify(databaseName)})); if (a) a.click(); return /^\\/databases\\/\\d+$/.test(location.pathname);`), {
      what: "the database",
    });
    // WebKit writes local storage to disk a moment later: the remembered database must be there
    // before the app stops.
    await until(() => session.execute("return Object.keys(localStorage).some((key) => key.startsWith('trovena.last-database.'));"), {
      what: "the remembered database",
    });
    await new Promise((r) => setTimeout(r, 2000));
    await session.stop();
    for (let run = 0; run < runs; run += 1) {
      session = await Session.start({ app: values.app, env });
      cold.push(await shellPainted(session));
      // The page being left is marked, so that only the new page's shell counts.
      await session.execute("window.__benchLeft = true; location.href = '/';");
      warm.push(await shellPainted(session));
      await session.stop();
    }
  } finally {
    await service.stop();
    // The app's web process may still be writing its shader cache: a folder left behind in the
    // temporary directory must not cost the figures.
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (failure) {
      console.warn(`left ${home} behind: ${failure.message}`);
    }
  }
  return { cold, warm };
}

console.log(`first screen of a returning user landing in the database shell, ${runs} runs each`);
console.log(`load average before: ${load()}`);
if (!values["skip-website"]) {
  const web = await website();
  console.log(`website, Chromium, cold: ${summary(web.cold)}`);
  console.log(`website, Chromium, warm: ${summary(web.warm)}`);
  console.log(`website, Chromium, cold, dashboard with its data: ${summary(web.coldDashboard)}`);
  console.log(`website, Chromium, warm, dashboard with its data: ${summary(web.warmDashboard)}`);
  if (values.profile) {
    // Visits alternate cold, warm.
    console.log(`main thread CPU until the first screen, cold: ${summary(cpuTimes.filter((_, i) => i % 2 === 0))}`);
    console.log(`main thread CPU until the first screen, warm: ${summary(cpuTimes.filter((_, i) => i % 2 === 1))}`);
  }
}
if (!values["skip-desktop"]) {
  const app = await desktop();
  console.log(`desktop app, cold start: ${summary(app.cold)}`);
  console.log(`desktop app, warm (reload): ${summary(app.warm)}`);
}
console.log(`load average after: ${load()}`);
