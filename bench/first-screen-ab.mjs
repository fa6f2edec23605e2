// Two versions of the web UI against each other on the website's first screen, as bench/ratios.mjs
// measures it (a returning user's "/" to the dashboard with its data, cold and warm): each checkout
// built and served with its own local service, both in one Chromium, taking turns round by round, so
// that a busier spell of the machine falls on both. Prints each one's medians and ranges and the
// ratio of B's medians to A's. A benchmark: it never fails on a figure.
//   node bench/first-screen-ab.mjs --a DIR --b DIR [--rounds N]     (DIR: a web UI checkout with its node_modules)
import { resolve } from "node:path";
import { parseArgs } from "node:util";
import { describe, describeRatio, launchChromium, load, pick, ratio, startWebsite, takeTurns } from "./harness.mjs";
import { coldAndWarm, returningVisitor } from "./ratios/website-first-screen.mjs";

const { values } = parseArgs({
  options: { a: { type: "string" }, b: { type: "string" }, rounds: { type: "string", default: "10" } },
});
if (!values.a || !values.b) throw new Error("usage: node bench/first-screen-ab.mjs --a DIR --b DIR [--rounds N]");

console.log(`A ${values.a} against B ${values.b}, ${values.rounds} rounds; load average before: ${load()}`);
const sites = { A: await startWebsite({ frontend: resolve(values.a) }), B: await startWebsite({ frontend: resolve(values.b) }) };
const browser = await launchChromium({ frontend: resolve(values.a) });
try {
  const runs = {};
  for (const [name, site] of Object.entries(sites)) {
    const { fresh } = await returningVisitor(browser, site);
    runs[name] = coldAndWarm(fresh, "/", "dashboard-data");
  }
  // One of each first, not counted: the service's and the browser's first requests.
  for (const run of Object.values(runs)) await run();
  const figures = await takeTurns(Number(values.rounds), runs);
  for (const visit of ["cold", "warm"]) {
    const [a, b] = [pick(figures.A, visit), pick(figures.B, visit)];
    console.log(`${visit}: A ${describe(a)}; B ${describe(b)}; B/A ${describeRatio(ratio(b, a))}`);
  }
} finally {
  await browser.close();
  for (const site of Object.values(sites)) await site.close();
}
console.log(`load average after: ${load()}`);
