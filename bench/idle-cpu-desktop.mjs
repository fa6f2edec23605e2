// Idle cost of the desktop app: the CPU time the web process spends while the items page (100 rows of
// the local service's large seed) sits untouched, once it has settled, per kind of thread. Without
// a GPU every frame the web view draws is rasterised by llvmpipe's threads, so a page that keeps
// drawing (a running animation, even a transparent one) shows here as seconds of CPU per second.
// A benchmark, not a test: it prints figures and never fails on them. Needs a display and a build:
//   TROVENA_APP=build/rel/desktop/host/trovena scripts/with-test-services node bench/idle-cpu-desktop.mjs [--rounds N]
import { parseArgs } from "node:util";
import { keepShaderCacheForBenchmarks } from "../desktop/e2e/webdriver.mjs";
import { stopApp } from "../desktop/e2e/signed-in-app.mjs";
import { startOnItemsTable } from "./desktop-items-page.mjs";
import { cpuByThreadKind, comm, descendants } from "../test-support/proc.mjs";
import { median } from "./harness.mjs";

const { values } = parseArgs({ options: { rounds: { type: "string", default: "3" }, settle: { type: "string", default: "6000" } } });
keepShaderCacheForBenchmarks();
const ROUND_MS = 5000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { fixture, session } = await startOnItemsTable("idle-bench");
try {
  const web = descendants(Number(await session.appPid())).filter((p) => comm(p).startsWith("WebKitWebProces"));
  if (web.length !== 1) throw new Error(`expected one web process, found ${web.length}`);
  // Images arriving, the pointer's hover and scroll bars fading out all draw for a while after load.
  await sleep(Number(values.settle));
  const totals = [];
  for (let round = 0; round < Number(values.rounds); round++) {
    const before = cpuByThreadKind(web[0]);
    await sleep(ROUND_MS);
    const after = cpuByThreadKind(web[0]);
    const spent = Object.entries(after)
      .map(([kind, ms]) => [kind, ms - (before[kind] ?? 0)])
      .filter(([, ms]) => ms > 0);
    const total = spent.reduce((sum, [, ms]) => sum + ms, 0);
    totals.push(total / (ROUND_MS / 1000));
    console.log(`round ${round + 1}: ${(total / (ROUND_MS / 1000)).toFixed(0)} ms of CPU per second (${spent.map(([k, ms]) => `${k} ${ms.toFixed(0)}`).join(", ") || "nothing"})`);
  }
  console.log(`web process CPU on an idle items page: median ${median(totals).toFixed(0)} ms per second, range ${Math.min(...totals).toFixed(0)}-${Math.max(...totals).toFixed(0)} over ${totals.length} (goal none stated)`);
} finally {
  await stopApp(fixture);
}
