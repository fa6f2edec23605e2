// Label printing benchmark: in the real app against the local service and the private CUPS
// scheduler, the time from a click on Print in the item label dialog to the success notice, over
// N prints on a queue whose jobs go to /dev/null. Measured inside the page (click to the notice's
// mutation), so the WebDriver round trips do not count. Needs a display and CUPS:
//   scripts/with-test-services node bench/label_print.mjs [--prints N] [--app PATH] [--dist DIR]
import { execFile } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { parseArgs, promisify } from "node:util";
import { Session, until, isolatedAppEnv, keepShaderCacheForBenchmarks } from "../desktop/e2e/webdriver.mjs";
import { signInBrowserScript } from "../desktop/e2e/signed-in-app.mjs";
import { startService } from "./harness.mjs";

const root = resolve(import.meta.dirname, "..");
keepShaderCacheForBenchmarks();
const { values } = parseArgs({
  options: {
    prints: { type: "string", default: "10" },
    app: { type: "string", default: join(root, "build/rel/desktop/host/trovena") },
    dist: { type: "string", default: join(root, "frontend/dist") },
  },
});
const exec = promisify(execFile);
const QUEUE = "BenchLabels";
await exec("lpadmin", ["-p", QUEUE, "-E", "-v", "file:///dev/null"], { env: { ...process.env, LANG: "C" } });

const home = mkdtempSync(join(tmpdir(), "trovena-bench-print-"));
const service = await startService({ data: join(home, "service") });
const serviceUrl = service.url;
const browser = join(home, "browser.cjs");
writeFileSync(browser, signInBrowserScript({ serviceUrl }));
chmodSync(browser, 0o755);
const configDir = join(home, "config", "io.trovena.desktop");
mkdirSync(configDir, { recursive: true });
writeFileSync(join(configDir, "config.json"), JSON.stringify({
  backend_origin: serviceUrl,
  printing: { printers: [{ external_id: "bench", name: "Bench labels", system_name: QUEUE, supported_label_profile_ids: ["brother_ql_50mm_continuous_18mm"] }] },
}));

const session = await Session.start({ app: values.app, env: isolatedAppEnv(home, { BROWSER: browser, TROVENA_WEB_DIST: values.dist }) });
const js = (script) => session.execute(script);
// Clicks the first button or link with the text, once there is one.
const clickText = (text) =>
  until(
    () => js(`const e = [...document.querySelectorAll("button, a")].find((x) => x.textContent.includes(${JSON.stringify(text)}));
      if (!e || e.disabled) return false; e.click(); return true;`),
    { what: text },
  );
const figures = [];
try {
  await until(() => js("return location.pathname === '/login';"), { what: "sign-in page", timeout: 60000 });
  await clickText("Sign in with browser");
  await until(() => js("return location.pathname === '/databases';"), { what: "database list", timeout: 30000 });
  await clickText("Ada's home");
  await until(() => js("return /^\\/databases\\/\\d+$/.test(location.pathname);"), { what: "database" });
  const search = await until(
    async () => (await session.command("POST", "/elements", { using: "css selector", value: "input[aria-label='Search items']" }))[0],
    { what: "the search box" },
  );
  await session.command("POST", `/element/${Object.values(search)[0]}/value`, { text: "lighthouse\uE007" });
  await until(() => js("return /\\/items\\/\\d+$/.test(location.pathname);"), { what: "item page" });
  await until(() => js("return [...document.querySelectorAll('h1')].some((h) => h.textContent.includes('Lighthouse'));"), { what: "the item" });
  // The dialog's key, sent inside the page: the benchmark times the print, not the key.
  const pressP = () => js(`document.activeElement?.blur(); document.dispatchEvent(new KeyboardEvent("keydown", { key: "p", bubbles: true })); return true;`);
  await pressP();
  for (let i = 0; i < Number(values.prints); i += 1) {
    await until(() => js("const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === 'Print'); return b !== undefined && !b.disabled;"), { what: "the Print button" });
    const ms = await session.executeAsync(`const done = arguments[0];
      const start = performance.now();
      const seen = () => [...document.querySelectorAll("[data-slot=flash-toast]")].some((t) => t.textContent.includes("Item label printed"));
      new MutationObserver((_, observer) => { if (seen()) { observer.disconnect(); done(performance.now() - start); } }).observe(document.body, { childList: true, subtree: true });
      [...document.querySelectorAll("button")].find((x) => x.textContent.trim() === "Print").click();`);
    figures.push(ms);
    await js(`for (const b of document.querySelectorAll("[data-slot=flash-toast] button[aria-label=Dismiss]")) b.click();`);
    await pressP();
  }
} finally {
  await session.stop();
  await service.stop();
  await exec("lpadmin", ["-x", QUEUE]).catch(() => {});
  // The web processes may still write their caches for a moment after the session ended.
  await new Promise((done) => setTimeout(done, 1000));
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  } catch {}
}
const sorted = [...figures].sort((a, b) => a - b);
console.log(`prints: ${figures.map((f) => f.toFixed(0)).join(", ")} ms`);
console.log(`median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, range ${sorted[0].toFixed(0)}–${sorted.at(-1).toFixed(0)} ms (click on Print to the success notice)`);
