// WebKit's own cost of the desktop item table: the style pass and the layout pass of a 100-row page
// (the local service's large seed), timed in the app by hiding the table and showing it again and
// forcing each pass in turn, and the number of elements the page has. Where the answer-to-paint time
// of bench/items-list-desktop.mjs goes once React has committed.
// A benchmark, not a test: it prints figures and never fails on them. Needs a display and a build:
//   TROVENA_APP=build/rel/desktop/host/trovena scripts/with-test-services node bench/items-table-style-desktop.mjs [--runs N]
import { parseArgs } from "node:util";
import { keepShaderCacheForBenchmarks } from "../desktop/e2e/webdriver.mjs";
import { stopApp } from "../desktop/e2e/signed-in-app.mjs";
import { startOnItemsTable } from "./desktop-items-page.mjs";
import { report } from "./harness.mjs";

const { values } = parseArgs({ options: { runs: { type: "string", default: "9" } } });
keepShaderCacheForBenchmarks();

const { fixture, session } = await startOnItemsTable("style-bench");
try {
  const { style, layout, elements } = await session.execute(
    `const table = document.querySelector("[data-slot=item-table]");
    const style = [];
    const layout = [];
    for (let run = 0; run < arguments[0]; run++) {
      table.style.display = "none";
      void document.body.offsetHeight;
      table.style.display = "";
      const start = performance.now();
      getComputedStyle(table.lastElementChild).color;
      const styled = performance.now();
      void document.body.offsetHeight;
      style.push(styled - start);
      layout.push(performance.now() - styled);
    }
    return { style, layout, elements: table.getElementsByTagName("*").length };`,
    Number(values.runs),
  );
  console.log(`elements in the table: ${elements}`);
  report("style pass of the 100-row table, desktop app", style, "none stated");
  report("layout pass of the 100-row table, desktop app", layout, "none stated");
} finally {
  await stopApp(fixture);
}
