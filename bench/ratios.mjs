// Speed as ratios to a floor measured in the same run, taking turns with it, so that a slower or
// busier machine moves both:
//   1. the website's first screen (a returning user's "/" to the dashboard with its data) against a
//      floor page sending the same requests, in Chromium, cold and warm (goals 1.5x and 1.3x);
//   2. the app's first screen (launch to the dashboard with its data; warm: a reload) against the
//      bare WebKitGTK window of startup.mjs loading the floor page (goal 1.5x both);
//   3. the item table, the search answer to 100 painted rows, against the same 100 rows inserted as
//      static HTML into the same page, in Chromium and in the app (goal 2x).
// Beside them, the first screens against the same screen drawn by React alone (ratios/stack-floor.mjs),
// the floor the web UI's own stack sets, taking turns in the same run: the website cold and warm, and
// the app's reload against that page in the bare window (goal 1.2x each); and the app's launch
// against the bare window loading the floor page (goal 1.3x).
// Each prints the medians, the ranges, the ratio of the medians and the range of the pairs' own ratios,
// with the load average before and after. A benchmark, not a test: it never fails on a figure.
//   node bench/ratios.mjs [--pairs N] [--skip-desktop] [--only website|app|items]   (website only without a display)
//   scripts/with-test-services node bench/ratios.mjs [--pairs N] [--app PATH]       (all three)
//   add --trace for the app's navigation phases, paint entries and the host's request trace on each start and reload
// bench/first-screen-floors.mjs splits the first screens' time further: what their markup and styles
// cost alone, and what React costs to draw them.
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { describe, describeRatio, frontendDir, load, ratio, root } from "./harness.mjs";
import { appFirstScreen } from "./ratios/app-first-screen.mjs";
import { itemTableApp, itemTableChromium } from "./ratios/item-table.mjs";
import { websiteFirstScreen } from "./ratios/website-first-screen.mjs";

const { values } = parseArgs({
  options: {
    pairs: { type: "string", default: "5" },
    app: { type: "string", default: process.env.TROVENA_APP || join(root, "build/rel/desktop/host/trovena") },
    frontend: { type: "string", default: frontendDir },
    "skip-desktop": { type: "boolean", default: false },
    only: { type: "string", multiple: true },
    // Prints the app's navigation phases, paint entries and the host's request trace per start and reload.
    trace: { type: "boolean", default: false },
  },
});
const pairs = Number(values.pairs);
const frontend = resolve(values.frontend);
const wanted = (name) => !values.only || values.only.includes(name);
const desktop = !values["skip-desktop"];
if (desktop && (wanted("app") || wanted("items"))) {
  if (!process.env.DISPLAY) throw new Error("no display: run inside scripts/with-test-services, or pass --skip-desktop");
  if (!existsSync(values.app)) throw new Error(`${values.app} is missing: build a release build (see bench/CMakeLists.txt)`);
}

const log = (line) => console.log(line);
const lines = [];
const show = (title, measured, floor, goal, floorName = "floor") => {
  const r = ratio(measured, floor);
  const line = `${title}: ${describeRatio(r)}, goal <= ${goal}x — app ${describe(measured)}; ${floorName} ${describe(floor)}`;
  lines.push(line);
  log(line);
};

log(`ratios to the floor, ${pairs} alternating pairs each; load average before: ${load()}`);
// The app's floor sends the requests the website's first screen sent: the same web UI decides them.
let plan;
if (wanted("website") || (desktop && wanted("app"))) {
  const web = await websiteFirstScreen({ pairs: wanted("website") ? pairs : 0, frontend, react: true, log });
  plan = web.plan;
  if (wanted("website")) {
    show("1. website first screen, cold", web.app.cold, web.floor.cold, 1.5);
    show("1. website first screen, warm", web.app.warm, web.floor.warm, 1.3);
    show("1. website first screen against React alone, cold", web.app.cold, web.react.cold, 1.2, "React alone");
    show("1. website first screen against React alone, warm", web.app.warm, web.react.warm, 1.2, "React alone");
  }
}
if (desktop && wanted("app")) {
  log(`  load average: ${load()}`);
  const app = await appFirstScreen({ pairs, app: values.app, plan, log, trace: values.trace, pages: ["react"], dist: join(frontend, "dist") });
  show("2. app first screen, cold (launch)", app.app.cold, app.floor.cold, 1.5);
  show("2. app first screen, cold (launch) against the bare window", app.app.cold, app.floor.cold, 1.3);
  show("2. app first screen, warm (reload)", app.app.warm, app.floor.warm, 1.5);
  show("2. app first screen, warm (reload) against React alone in the bare window", app.app.warm, app.react.warm, 1.2, "React alone");
}
if (wanted("items")) {
  log(`  load average: ${load()}`);
  const web = await itemTableChromium({ pairs, frontend });
  show("3. item table, answer to 100 painted rows, Chromium", web.app, web.floor, 2);
  if (desktop) {
    log(`  load average: ${load()}`);
    const inApp = await itemTableApp({ pairs, app: values.app });
    show("3. item table, answer to 100 painted rows, app", inApp.app, inApp.floor, 2);
  }
}
log(`load average after: ${load()}`);
if (lines.length > 1) log(`summary:\n  ${lines.join("\n  ")}`);
