// Where the first screens spend their time above the floor. On the website, two pages between the
// floor and the app, each sending the floor's requests (ratios/floor-page.mjs) and painting, once they
// have answered, the dashboard exactly as the app painted it on this run (captured from its page):
//   markup: the app's style sheet and text font, and the screen set as HTML (no script of the app);
//   react:  the same, drawn by React from a tree of the same elements (no component of the app).
// The markup page is what any script would cost at best to show this screen with these styles; the
// React page adds what React itself costs to draw it. Cold and warm as bench/ratios.mjs measures
// the website; the pages take turns, each round starting with another. With --app, the same for the
// app's first screen as bench/ratios.mjs measures it: its floor, the markup page and the React page
// (the screen as captured in the app) in the bare WebKitGTK window. A benchmark: it never fails on a figure.
//   node bench/first-screen-floors.mjs [--pairs N] [--frontend DIR] [--screenshots DIR]
//   scripts/with-test-services node bench/first-screen-floors.mjs [--pairs N] --app build/relw/desktop/host/trovena
// --screenshots writes each website page as painted, to check that the floors show the app's screen.
// The markup and React pages in the bare window take their styles from the built bundle (frontend/dist).
import { mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { describe, describeRatio, frontendDir, launchChromium, load, pick, ratio, startWebsite, takeTurns } from "./harness.mjs";
import { dashboardShown, FLOOR_PATH, FLOOR_READY } from "./ratios/first-screen-marks.mjs";
import { floorPage, markupPaint, styleLinks } from "./ratios/floor-page.mjs";
import { appFirstScreen } from "./ratios/app-first-screen.mjs";
import { buildStackFloor, stackFloorPage } from "./ratios/stack-floor.mjs";
import { captureScreen, coldAndWarm, REACT_PATH, returningVisitor } from "./ratios/website-first-screen.mjs";

const { values } = parseArgs({
  options: {
    pairs: { type: "string", default: "5" },
    frontend: { type: "string", default: frontendDir },
    screenshots: { type: "string" },
    app: { type: "string" },
  },
});
const DATABASE = "Ada's home";
// Below the floor's path, so that the marks' watcher waits for the floor's element there.
const PAGES = { floor: FLOOR_PATH, markup: `${FLOOR_PATH}-markup`, react: REACT_PATH, app: "/" };

/** The floor, markup and React pages' HTML. The React page's script is built into `dist` beside the app's assets. */
async function floorPages({ dist, plan, screen, frontend }) {
  const entryHtml = readFileSync(join(dist, "index.html"), "utf8");
  const scripts = await buildStackFloor({ outDir: dist, frontend });
  const markup = floorPage({ ...plan, head: styleLinks(entryHtml), body: `<div id="root"></div>`, paint: markupPaint(screen) });
  return { floor: floorPage(plan), markup, react: stackFloorPage({ plan, screen, entryHtml, scripts }) };
}

/** Each page once it has painted its answers, into `dir`. */
async function screenshots(fresh, dir) {
  mkdirSync(dir, { recursive: true });
  for (const [name, path] of Object.entries(PAGES)) {
    const context = await fresh();
    const page = await context.newPage();
    await page.goto(path);
    await page.waitForFunction(name === "app" ? dashboardShown(DATABASE) : FLOOR_READY);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(dir, `${name}.png`) });
    await context.close();
  }
}

const html = {};
const routes = Object.fromEntries(
  Object.entries(PAGES)
    .filter(([name]) => name !== "app")
    .map(([name, path]) => [
      path,
      (request, response) => {
        response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
        response.end(html[name]);
      },
    ]),
);

console.log(`the website's first screen against its floors, ${values.pairs} rounds; load average before: ${load()}`);
const website = await startWebsite({ frontend: values.frontend, routes });
const browser = await launchChromium({ frontend: values.frontend });
let figures;
let plan;
try {
  const visitor = await returningVisitor(browser, website);
  const { fresh } = visitor;
  plan = visitor.plan;
  const screen = await captureScreen(fresh);
  Object.assign(html, await floorPages({ dist: website.dist, plan, screen, frontend: values.frontend }));
  console.log(`  the screen: ${screen.elements} elements, ${Buffer.byteLength(screen.html)} bytes of markup`);
  if (values.screenshots) await screenshots(fresh, resolve(values.screenshots));
  const runs = Object.fromEntries(Object.entries(PAGES).map(([name, path]) => [name, coldAndWarm(fresh, path, name === "app" ? "dashboard-data" : "floor-data")]));
  figures = await takeTurns(Number(values.pairs), runs);
} finally {
  await browser.close();
  await website.close();
}
/** Each page's ratio to the floor, cold and warm. `lists` holds { cold, warm } lists by page. */
function show(title, lists) {
  for (const visit of ["cold", "warm"]) {
    console.log(`${title}, ${visit}: floor ${describe(lists.floor[visit])}`);
    for (const [name, list] of Object.entries(lists).filter(([name]) => name !== "floor")) {
      console.log(`  ${name}: ${describeRatio(ratio(list[visit], lists.floor[visit]))} — ${describe(list[visit])}`);
    }
  }
}

show("website", Object.fromEntries(Object.entries(figures).map(([name, list]) => [name, { cold: pick(list, "cold"), warm: pick(list, "warm") }])));
if (values.app) {
  console.log(`  load average: ${load()}`);
  const { floor, markup, react, app } = await appFirstScreen({ pairs: Number(values.pairs), app: values.app, plan, pages: ["markup", "react"], dist: join(values.frontend, "dist") });
  show("app", { floor, markup, react, app });
}
console.log(`load average after: ${load()}`);
