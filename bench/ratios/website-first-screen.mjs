// The website's first screen against its floor, in one Chromium with one static server and one
// local service: a returning user's visit to "/" until the database shell shows the dashboard with
// its data, against the floor page (floor-page.mjs) sending the same requests. Cold is a fresh
// profile with the user's cookies and storage; warm is the next visit in the same profile. App and
// floor take turns, pair by pair. Not a benchmark itself: bench/ratios.mjs runs it, and
// bench/first-screen-floors.mjs builds on its visits.
import { alternate, launchChromium, pick, signInWebsite, startWebsite } from "../harness.mjs";
import { floorPage, firstScreenPlan } from "./floor-page.mjs";
import { FLOOR_PATH, watcherScript } from "./first-screen-marks.mjs";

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

/**
 * { app: { cold, warm }, floor: { cold, warm } } lists of `pairs` figures each, in ms, and `plan`,
 * the floor's requests (floor-page.mjs).
 */
export async function websiteFirstScreen({ pairs, frontend, log = () => {} }) {
  let floorHtml = "";
  const routes = {
    [FLOOR_PATH]: (request, response) => {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end(floorHtml);
    },
  };
  const website = await startWebsite({ frontend, routes });
  const browser = await launchChromium({ frontend });
  try {
    const { fresh, plan } = await returningVisitor(browser, website);
    floorHtml = floorPage(plan);
    log(`  floor page: ${Buffer.byteLength(floorHtml)} bytes; requests ${plan.first.map((r) => new URL(r.url).pathname).join(", ")}, then ${plan.then.length}: ${plan.then.map((r) => `${r.method} ${new URL(r.url).pathname}`).join(", ")}`);

    const runs = await alternate(pairs, coldAndWarm(fresh, "/", "dashboard-data"), coldAndWarm(fresh, FLOOR_PATH, "floor-data"));
    return {
      plan,
      app: { cold: pick(runs.measure, "cold"), warm: pick(runs.measure, "warm") },
      floor: { cold: pick(runs.floor, "cold"), warm: pick(runs.floor, "warm") },
    };
  } finally {
    await browser.close();
    await website.close();
  }
}
