// The app's first screen against its floor: the app's launch until the database shell shows the
// dashboard with its data (warm: a reload in the running app, from its navigation start), against
// the bare WebKitGTK window of startup.mjs loading the floor page (floor-page.mjs) from disk, which
// calls the same local service with a bearer token as the host does. Launch is the process's start
// (from /proc, the same way for both). The app's moment is read over WebDriver: a watcher placed in
// the page as soon as the driver reaches it notes it at the start of the frame after the one that
// showed it, and a poll reads it later; the floor notes its own the same way. App and floor take turns, pair by pair.
// Not a benchmark itself: bench/ratios.mjs and bench/first-screen-floors.mjs run it.
import { spawn } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Session, isolatedAppEnv, keepShaderCacheForBenchmarks, until } from "../../desktop/e2e/webdriver.mjs";
import { signInBrowserScript } from "../../desktop/e2e/signed-in-app.mjs";
import { bareWindow, desktopToken, pick, processStartEpochMs, startService, takeTurns } from "../harness.mjs";
import { floorPage, markupPaint, SCREEN_CAPTURE, styleLinks } from "./floor-page.mjs";
import { buildStackFloor, stackFloorPage } from "./stack-floor.mjs";
import { dashboardShown, watcherScript } from "./first-screen-marks.mjs";

const DATABASE = "Ada's home";

// The page's loads and its navigation's phases, for --trace.
const timeline = (session) =>
  session.execute(`
    const nav = performance.getEntriesByType("navigation")[0];
    const phases = nav ? "    navigation: fetch " + nav.fetchStart.toFixed(0) + ", response " + nav.responseEnd.toFixed(0) + ", DOM interactive " + nav.domInteractive.toFixed(0) + ", DOMContentLoaded " + nav.domContentLoadedEventEnd.toFixed(0) + ", load " + nav.loadEventEnd.toFixed(0) : "";
    const loads = performance.getEntriesByType("resource").map((e) => "    " + e.startTime.toFixed(0).padStart(5) + "-" + e.responseEnd.toFixed(0).padStart(5) + " " + e.name.replace(/^[a-z]+:\\/\\/[^/]+/, ""));
    const marks = "    marks: " + JSON.stringify(window.__benchMarks) + ", paint " + JSON.stringify(performance.getEntriesByType("paint").map((e) => [e.name, Math.round(e.startTime)]));
    return [phases, marks, ...loads].join("\\n");`);

/** A collector on loopback for the floor page's figures: `next()` resolves with the next post. */
async function collector() {
  let waiting = null;
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      response.writeHead(204, { "access-control-allow-origin": "*" });
      response.end();
      waiting?.(JSON.parse(body));
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    next: () => new Promise((r) => (waiting = r)),
    close: () => new Promise((r) => server.close(r)),
  };
}

/**
 * A page for the bare window in `dir` on the floor's, with the app's style sheet and fonts (copied
 * from the built bundle in `dist`): once the answers are in, the captured screen set as markup, or
 * (`react`) drawn by React alone (stack-floor.mjs, its script built into `dir`).
 */
async function screenFloor(dir, dist, floor, screen, { react = false } = {}) {
  mkdirSync(join(dir, "assets"), { recursive: true });
  for (const file of readdirSync(join(dist, "assets")).filter((name) => /\.(css|woff2)$/.test(name))) {
    copyFileSync(join(dist, "assets", file), join(dir, "assets", file));
  }
  const entryHtml = readFileSync(join(dist, "index.html"), "utf8");
  const html = react
    ? stackFloorPage({ plan: floor, screen, entryHtml, scripts: await buildStackFloor({ outDir: dir }) })
    : floorPage({ ...floor, head: styleLinks(entryHtml), body: `<div id="root"></div>`, paint: markupPaint(screen) });
  writeFileSync(join(dir, "index.html"), html);
}

/**
 * { app: { cold, warm }, floor: { cold, warm } } lists of `pairs` figures each, in ms. `plan` is the
 * floor's requests as the website's first screen sent them (its API origin is replaced by this
 * run's service). Each of `pages` ("markup", "react") adds a page that takes turns with them, with
 * the app's styles from `dist` (the built bundle the app embeds) and the app's first screen as
 * captured in it: set as markup, or drawn by React alone, as `markup` and `react: { cold, warm }`.
 */
export async function appFirstScreen({ pairs, app, plan, log = () => {}, trace = false, pages = [], dist = null }) {
  keepShaderCacheForBenchmarks();
  const home = mkdtempSync(join(tmpdir(), "trovena-bench-ratio-app-"));
  const service = await startService({ data: join(home, "service"), testControl: true });
  const posts = await collector();
  const floorDir = join(home, "floor");
  mkdirSync(floorDir);
  const toService = ({ url, ...rest }) => ({ ...rest, url: service.url + new URL(url).pathname });
  const floor = { first: plan.first.map(toService), then: plan.then.map(toService), token: await desktopToken(service.url), collector: posts.url };
  writeFileSync(join(floorDir, "index.html"), floorPage(floor));
  const bare = bareWindow();

  const browser = join(home, "browser.cjs");
  writeFileSync(browser, signInBrowserScript({ serviceUrl: service.url }));
  chmodSync(browser, 0o755);
  mkdirSync(join(home, "config", "io.trovena.desktop"), { recursive: true });
  writeFileSync(join(home, "config", "io.trovena.desktop", "config.json"), JSON.stringify({ backend_origin: service.url }, null, 2));
  const env = isolatedAppEnv(home, { BROWSER: browser });

  // The watcher goes into the page with the first poll; the moment is read from the page's clock.
  // Polled often until the watcher is in the page (the page's own clock then notes the moment), then
  // seldom: every poll runs a script in the page, which would cost the page being measured.
  const dashboardPainted = async (session) => {
    await until(
      () => session.execute(`if (window.__benchLeft || !document.documentElement) return false; ${watcherScript(DATABASE, { into: "window" })}; return true;`),
      { interval: 10, timeout: 30000, what: "the new page" },
    );
    return until(
      () =>
        session.execute(
          `const at = window.__benchMarks?.["dashboard-data"];
           return at === undefined || !/^\\/databases\\/\\d+$/.test(location.pathname) ? false : { at, origin: performance.timeOrigin };`,
        ),
      { interval: 200, timeout: 30000, what: "the dashboard with its data" },
    );
  };

  try {
    // Sign in once and open the database, so that the next starts land in it.
    let session = await Session.start({ app, env });
    await until(() => session.execute("return location.pathname === '/login' && document.readyState === 'complete';"), { what: "the sign-in page" });
    await until(
      () =>
        session.execute(`const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Sign in with browser"); if (b) b.click(); return Boolean(b);`),
      { what: "the sign-in button" },
    );
    await until(
      () =>
        session.execute(
          `const a = [...document.querySelectorAll("a")].find((l) => l.textContent.includes(${JSON.stringify(DATABASE)})); if (a) a.click(); return /^\\/databases\\/\\d+$/.test(location.pathname);`,
        ),
      { what: "the database" },
    );
    // WebKit writes local storage to disk a moment later: the remembered database must be there.
    await until(() => session.execute("return Object.keys(localStorage).some((key) => key.startsWith('trovena.last-database.'));"), { what: "the remembered database" });
    const pageDirs = Object.fromEntries(pages.map((name) => [name, join(home, name)]));
    if (pages.length) {
      await until(() => session.execute(`return ${dashboardShown(DATABASE)};`), { what: "the dashboard" });
      const screen = await session.execute(`return ${SCREEN_CAPTURE};`);
      for (const name of pages) await screenFloor(pageDirs[name], dist, floor, screen, { react: name === "react" });
    }
    await new Promise((r) => setTimeout(r, 2000));
    await session.stop();

    // The host's request trace lines written since `from` (a length of its log), each with its time
    // from the page's navigation start.
    const hostLog = join(home, "state", "io.trovena.desktop", "logs", "desktop.log");
    const logSize = () => (existsSync(hostLog) ? readFileSync(hostLog, "utf8").length : 0);
    const hostTrace = (from, origin) =>
      readFileSync(hostLog, "utf8")
        .slice(from)
        .split("\n")
        .filter((line) => line.includes("[trace id="))
        .map((line) => {
          const at = Number(line.slice(0, line.indexOf(" "))) * 1000;
          return `    host ${Number.isNaN(at) ? "?" : (at - origin).toFixed(0)} ${line.slice(line.indexOf("[trace"))}`;
        })
        .join("\n");
    const appRun = async () => {
      const logFrom = logSize();
      const started = await Session.start({ app, env });
      try {
        const launched = processStartEpochMs(Number(await started.appPid()));
        const cold = await dashboardPainted(started);
        if (trace) log(`  app cold: ${(cold.origin + cold.at - launched).toFixed(0)} ms from launch, ${cold.at.toFixed(0)} ms from navigation start (navigation started ${(cold.origin - launched).toFixed(0)} ms after launch at ${launched.toFixed(0)})\n${await timeline(started)}\n${hostTrace(logFrom, cold.origin)}`);
        const warmFrom = logSize();
        await started.execute("window.__benchLeft = true; location.href = '/';");
        const warm = await dashboardPainted(started);
        if (trace) log(`  app warm: ${warm.at.toFixed(0)} ms from navigation start\n${await timeline(started)}\n${hostTrace(warmFrom, warm.origin)}`);
        return { cold: cold.origin + cold.at - launched, warm: warm.at };
      } finally {
        await started.stop();
      }
    };
    const floorRun = (dir) => async () => {
      const floorHome = mkdtempSync(join(tmpdir(), "trovena-bench-ratio-floor-"));
      const posted = posts.next();
      const child = spawn(bare, [dir, "--cross-origin"], { env: isolatedAppEnv(floorHome), stdio: "ignore" });
      try {
        const launched = processStartEpochMs(child.pid);
        const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error("the floor page posted nothing within 30 s")), 30000));
        const figures = await Promise.race([posted, timeout]);
        if (trace) log(`  floor cold: ${(figures.cold - launched).toFixed(0)} ms from launch, ${(figures.cold - figures.coldOrigin).toFixed(0)} ms from navigation start (navigation started ${(figures.coldOrigin - launched).toFixed(0)} ms after launch); warm ${figures.warm.toFixed(0)} ms`);
        return { cold: figures.cold - launched, warm: figures.warm };
      } finally {
        const exited = new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
        child.kill("SIGTERM");
        await exited;
        rmSync(floorHome, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
      }
    };
    // One of each first, not counted: the file cache and the shader cache, as a user's machine has them.
    const runs = { app: appRun, floor: floorRun(floorDir), ...Object.fromEntries(pages.map((name) => [name, floorRun(pageDirs[name])])) };
    for (const run of Object.values(runs)) await run();
    const figures = await takeTurns(pairs, runs);
    return Object.fromEntries(Object.entries(figures).map(([name, list]) => [name, { cold: pick(list, "cold"), warm: pick(list, "warm") }]));
  } finally {
    await posts.close();
    await service.stop();
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (failure) {
      log(`left ${home} behind: ${failure.message}`);
    }
  }
}
