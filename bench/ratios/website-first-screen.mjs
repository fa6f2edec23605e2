// The website's first screen against its floor, in one Chromium with one static server and one
// local service: a returning user's visit to "/" until the database shell shows the dashboard with
// its data, against the floor page (floor-page.mjs) sending the same requests. Cold is a fresh
// profile with the user's cookies and storage; warm is the next visit in the same profile. App and
// floor take turns, pair by pair; with `react`, the same screen drawn by React alone
// (stack-floor.mjs) takes turns with them. Not a benchmark itself: bench/ratios.mjs runs it, and
// bench/first-screen-floors.mjs builds on its visits.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { alternate, launchChromium, pick, signInWebsite, startWebsite, takeTurns } from "../harness.mjs";
import { floorPage, firstScreenPlan, SCREEN_CAPTURE } from "./floor-page.mjs";
import { dashboardShown, FLOOR_PATH, watcherScript } from "./first-screen-marks.mjs";
import { buildStackFloor, stackFloorPage } from "./stack-floor.mjs";

const DATABASE = "Ada's home";
const VIEWPORT = { width: 1280, height: 860 };

/** One visit to `path` in `context`: the moment of the page's `mark`, from its navigation start. */
export async function visit(context, path, mark, onRequest) {
  const tab = await context.newPage();
  if (onRequest) tab.on("request", onRequest);
  const reached = new Promise((resolveMark, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${mark} within 30 s (at ${tab.url()})`)), 30000);
    tab.on("console", (message) => {
      const [tag, name, at] = message.text().split(" ");
      if (tag !== "bench-mark" || name !== mark) return;
      clearTimeout(timer);
      resolveMark(Number(at));
    });
  });
  await tab.goto(path, { waitUntil: "commit" });
  const ms = await reached;
  if (path === "/" && !/\/databases\/\d+$/.test(new URL(tab.url()).pathname)) throw new Error(`landed on ${tab.url()}`);
  await tab.close();
  return ms;
}

/**
 * Signs the user in on `website` once as a visitor would, and opens the database so that it is the
 * remembered one. `fresh()` makes a new context (an empty cache) with their cookies and storage
 * and the marks' watcher; `plan` is the floor's requests (floor-page.mjs), the ones a cold visit
 * of the app sends before its dashboard is painted.
 */
export async function returningVisitor(browser, { base, service }) {
  const first = await browser.newContext({ baseURL: base, viewport: VIEWPORT });
  const page = await first.newPage();
  await signInWebsite(page, base);
  await page.getByRole("link", { name: new RegExp(DATABASE) }).click();
  await page.waitForURL(/\/databases\/\d+$/);
  await page.getByRole("button", { name: "Account menu" }).filter({ hasText: DATABASE }).waitFor();
  const storageState = await first.storageState();
  await first.close();

  const fresh = async () => {
    const context = await browser.newContext({ baseURL: base, viewport: VIEWPORT, storageState });
    await context.addInitScript(watcherScript(DATABASE));
    return context;
  };
  const requests = [];
  const probe = await fresh();
  await visit(probe, "/", "dashboard-data", (request) => requests.push(request));
  await probe.close();
  return { fresh, plan: firstScreenPlan(requests, service.api) };
}

/** A cold visit to `path` and a warm one after it, each in a fresh context: { cold, warm } in ms. */
export const coldAndWarm = (fresh, path, mark) => async () => {
  const context = await fresh();
  try {
    return { cold: await visit(context, path, mark), warm: await visit(context, path, mark) };
  } finally {
    await context.close();
  }
};

/** The app's first screen as it was painted on the website (floor-page.mjs's SCREEN_CAPTURE). */
export async function captureScreen(fresh) {
  const context = await fresh();
  try {
    const page = await context.newPage();
    await page.goto("/");
    await page.waitForFunction(dashboardShown(DATABASE));
    return await page.evaluate(SCREEN_CAPTURE);
  } finally {
    await context.close();
  }
}

// Below the floor's path, so that the marks' watcher waits for the floor's element there.
export const REACT_PATH = `${FLOOR_PATH}-react`;

/**
 * { app: { cold, warm }, floor: { cold, warm } } lists of `pairs` figures each, in ms, and `plan`,
 * the floor's requests (floor-page.mjs). With `react`, also `react: { cold, warm }`, the screen drawn
 * by React alone, the three taking turns.
 */
export async function websiteFirstScreen({ pairs, frontend, react = false, log = () => {} }) {
  const html = { floor: "", react: "" };
  const page = (name) => (request, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(html[name]);
  };
  const website = await startWebsite({ frontend, routes: { [FLOOR_PATH]: page("floor"), [REACT_PATH]: page("react") } });
  const browser = await launchChromium({ frontend });
  try {
    const { fresh, plan } = await returningVisitor(browser, website);
    html.floor = floorPage(plan);
    log(`  floor page: ${Buffer.byteLength(html.floor)} bytes; requests ${plan.first.map((r) => new URL(r.url).pathname).join(", ")}, then ${plan.then.length}: ${plan.then.map((r) => `${r.method} ${new URL(r.url).pathname}`).join(", ")}`);
    const both = (list) => ({ cold: pick(list, "cold"), warm: pick(list, "warm") });
    if (react && pairs > 0) {
      const screen = await captureScreen(fresh);
      const scripts = await buildStackFloor({ outDir: website.dist, frontend });
      html.react = stackFloorPage({ plan, screen, entryHtml: readFileSync(join(website.dist, "index.html"), "utf8"), scripts });
      log(`  React page: the screen's ${screen.elements} elements`);
      const runs = await takeTurns(pairs, {
        app: coldAndWarm(fresh, "/", "dashboard-data"),
        floor: coldAndWarm(fresh, FLOOR_PATH, "floor-data"),
        react: coldAndWarm(fresh, REACT_PATH, "floor-data"),
      });
      return { plan, app: both(runs.app), floor: both(runs.floor), react: both(runs.react) };
    }
    const runs = await alternate(pairs, coldAndWarm(fresh, "/", "dashboard-data"), coldAndWarm(fresh, FLOOR_PATH, "floor-data"));
    return { plan, app: both(runs.measure), floor: both(runs.floor) };
  } finally {
    await browser.close();
    await website.close();
  }
}
