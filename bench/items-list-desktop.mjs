// Items list benchmark inside the desktop app (real WebKitGTK through WebKitWebDriver) against the
// local service's large seed: from the search answer to the painted 100-row table, read from the
// page's performance marks "items:search-answer" and "items:table-painted" (one animation frame
// after the rows are in the document), over a number of "Next" page changes.
// A benchmark, not a test: it prints figures and never fails on them. Needs a display and a build:
//   TROVENA_APP=build/rel/desktop/host/trovena scripts/with-test-services node bench/items-list-desktop.mjs [--pages N]
import { parseArgs } from "node:util";
import { keepShaderCacheForBenchmarks, until } from "../desktop/e2e/webdriver.mjs";
import { stopApp } from "../desktop/e2e/signed-in-app.mjs";
import { startOnItemsTable } from "./desktop-items-page.mjs";
import { report } from "./harness.mjs";

const { values } = parseArgs({ options: { pages: { type: "string", default: "12" } } });
keepShaderCacheForBenchmarks();
const pages = Number(values.pages);

const { fixture, session, page, showing } = await startOnItemsTable("items-bench");
try {
  const times = [];
  for (let p = 2; p < 2 + pages; p++) {
    await session.execute("performance.clearMarks();");
    await page.click("//nav[@aria-label='Item list pages']//button[normalize-space()='Next']", "Next");
    const ms = await until(
      () =>
        session.execute(`
          const answer = performance.getEntriesByName("items:search-answer").at(-1);
          const painted = performance.getEntriesByName("items:table-painted").at(-1);
          return answer && painted ? painted.startTime - answer.startTime : false;`),
      { what: `page ${p} painted`, timeout: 30000, interval: 20 },
    );
    await until(async () => (await showing()) === `Showing ${(p - 1) * 100 + 1}-${p * 100} of 5000`, { what: `page ${p}` });
    times.push(ms);
  }
  report("2. search answer to painted 100-row table, desktop app", times, "<= 200 ms");
} finally {
  await stopApp(fixture);
}
