// Image upload benchmark inside the desktop app (real WebKitGTK through WebKitWebDriver) against the
// local service: a 20 MiB PNG chosen through the item images editor's file input, from its change to
// the tile no longer reading "Uploading...", the longest gap between animation frames meanwhile, and
// the resident memory growth of the host and of its web process during the upload (peak VmHWM, reset
// through clear_refs just before, against VmRSS just before), and the CPU time of the host's and the
// web process's main threads meanwhile (what the machine's load touches less than the wall clock).
// A benchmark, not a test: it prints figures and never fails on them. Needs a display:
//   scripts/with-test-services node bench/image-upload-desktop.mjs [--runs N] [--app PATH] [--without-drawer-blur]
// --without-drawer-blur turns the drawer backdrop's blur off: without a GPU the web process composites
// it in software (Skia over llvmpipe), and under Xvfb here an idle page with the drawer open then gets
// one or two frames a second, which hides the upload's own gaps.
// The app: --app, else $TROVENA_APP, else build/rel's. Each run starts with an empty home, but
// Mesa's shader cache is kept between runs (see keepShaderCacheForBenchmarks): on the very first
// series llvmpipe still compiles shaders on the web process's main thread (seconds of CPU here), so
// one series before the measured ones keeps that out of the figures.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { Session, until, xdotool, isolatedAppEnv, keepShaderCacheForBenchmarks } from "../desktop/e2e/webdriver.mjs";
import { signInBrowserScript } from "../desktop/e2e/signed-in-app.mjs";
import { comm, descendants, threadCpu } from "../test-support/proc.mjs";
import { median, report, root, startService } from "./harness.mjs";
import { idleFrameGap, pngOfSize, watchUpload } from "./upload-bench-common.mjs";

keepShaderCacheForBenchmarks();
const { values } = parseArgs({
  options: {
    runs: { type: "string", default: "5" },
    "without-drawer-blur": { type: "boolean", default: false },
    app: { type: "string", default: process.env.TROVENA_APP || join(root, "build/rel/desktop/host/trovena") },
  },
});
if (!process.env.DISPLAY) throw new Error("no display: run inside scripts/with-test-services");
if (!existsSync(values.app)) throw new Error(`${values.app} is missing: build it (a build with the tests, whose app reaches only loopback: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/rel)`);

const home = mkdtempSync(join(tmpdir(), "trovena-upload-bench-"));
const opened = join(home, "opened.txt");
writeFileSync(opened, "");

/** VmRSS and VmHWM of a process in MiB. */
function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)[1]);
  return { rss: kib("VmRSS") / 1024, hwm: kib("VmHWM") / 1024 };
}
// Writing 5 to clear_refs resets the peak resident size, so VmHWM afterwards is the upload's own peak.
const resetPeak = (pid) => writeFileSync(`/proc/${pid}/clear_refs`, "5");

const service = await startService({ data: join(home, "service") });
const browser = join(home, "browser.cjs");
// The user's browser for the sign-in: submits the service's sign-in form as Ada.
writeFileSync(browser, signInBrowserScript({ serviceUrl: service.url, opened }));
chmodSync(browser, 0o755);
mkdirSync(join(home, "config", "io.trovena.desktop"), { recursive: true });
writeFileSync(join(home, "config", "io.trovena.desktop", "config.json"), JSON.stringify({ backend_origin: service.url }));
const session = await Session.start({ app: values.app, env: isolatedAppEnv(home, { BROWSER: browser, TZ: "UTC" }) });
const path = () => session.execute("return location.pathname;");
const elementId = (element) => Object.values(element)[0];
const find = (xpath, what) =>
  until(
    async () => {
      const found = await session.command("POST", "/elements", { using: "xpath", value: xpath });
      return found.length > 0 && found[0];
    },
    { what, timeout: 30000 },
  );

try {
  await until(() => session.execute("return document.readyState === 'complete' && typeof window.__TROVENA_SHELL__ === 'object';"), { what: "the page" });
  await until(async () => (await path()) === "/login", { what: "the sign-in page" });
  await session.command("POST", `/element/${elementId(await find("//button[normalize-space()='Sign in with browser']", "sign-in"))}/click`, {});
  await until(async () => (await path()) === "/databases", { what: "the database list", timeout: 30000 });
  await session.command("POST", `/element/${elementId(await find("//a[contains(., \"Ada's home\")]", "Ada's database"))}/click`, {});
  await until(async () => /^\/databases\/\d+$/.test(await path()), { what: "the database shell" });
  const pid = Number(await session.appPid());
  const [windowId] = (await xdotool("search", "--onlyvisible", "--pid", String(pid))).split("\n").filter(Boolean);
  await xdotool("windowfocus", "--sync", windowId);
  await xdotool("key", "--clearmodifiers", "ctrl+2");
  await session.command("POST", `/element/${elementId(await find("//a[@data-item-id and contains(., 'Lighthouse')]", "Lighthouse"))}/click`, {});
  await find("//h1[normalize-space()='Lighthouse']", "the item's heading");
  await session.execute("document.activeElement?.blur();");
  await xdotool("key", "--clearmodifiers", "m");
  await find("//*[@role='dialog' and .//*[normalize-space()='Edit images']]", "the images editor");
  if (values["without-drawer-blur"]) {
    console.log("(drawer backdrop blur turned off for this run)");
    await session.execute(`const style = document.createElement("style");
      style.textContent = "[data-slot=drawer-backdrop-blur] { backdrop-filter: none !important; }";
      document.head.append(style);`);
  }

  const web = descendants(pid).filter((p) => comm(p).startsWith("WebKitWebProces"));
  if (web.length !== 1) throw new Error(`expected one web process, found ${web.length}`);
  const file = join(home, "large.png");
  writeFileSync(file, pngOfSize(20 * 1024 * 1024));
  const figures = { ms: [], gap: [], idle: [], host: [], web: [], hostCpu: [], webCpu: [] };
  for (let run = 0; run < Number(values.runs); run++) {
    // The same page drawing with nothing to do: the display's own gaps, for comparison.
    const idle = await session.executeAsync(`(${idleFrameGap})(2000).then(arguments[arguments.length - 1]);`);
    await session.execute(`(${watchUpload})(arguments[0]);`, "large.png");
    const before = { host: memory(pid).rss, web: memory(web[0]).rss };
    resetPeak(pid);
    resetPeak(web[0]);
    const cpuBefore = { host: threadCpu(pid), web: threadCpu(web[0]) };
    const input = await find("//input[@id='item-images-upload']", "the file input");
    await session.command("POST", `/element/${elementId(input)}/value`, { text: file });
    const result = await session.executeAsync("window.__upload.then(arguments[arguments.length - 1]);");
    if (!result.text.includes("Make primary")) throw new Error(`upload failed: ${result.text}`);
    const hostCpu = threadCpu(pid) - cpuBefore.host;
    const webCpu = threadCpu(web[0]) - cpuBefore.web;
    const host = memory(pid).hwm - before.host;
    const webGrowth = memory(web[0]).hwm - before.web;
    console.log(`run ${run + 1}: ${result.ms.toFixed(0)} ms, gap ${result.gap.toFixed(0)} ms (idle ${idle.toFixed(0)} ms), host +${host.toFixed(1)} MiB, web process +${webGrowth.toFixed(1)} MiB, main threads' CPU host ${hostCpu.toFixed(0)} ms, web ${webCpu.toFixed(0)} ms`);
    figures.ms.push(result.ms);
    figures.gap.push(result.gap);
    figures.idle.push(idle);
    figures.host.push(host);
    figures.web.push(webGrowth);
    figures.hostCpu.push(hostCpu);
    figures.webCpu.push(webCpu);
    await session.execute(`const tile = document.querySelector('[data-slot=image-tile][aria-label="large.png"]');
      [...tile.querySelectorAll("button")].find((b) => b.textContent.trim() === "Remove").click();`);
    await until(() => session.execute(`return document.querySelector('[data-slot=image-tile][aria-label="large.png"]') === null;`), { what: "the tile to go" });
  }
  const mib = (name, list, goal) =>
    console.log(`${name}: median ${median(list).toFixed(1)} MiB, range ${Math.min(...list).toFixed(1)}-${Math.max(...list).toFixed(1)} MiB over ${list.length} (goal ${goal})`);
  report("20 MiB image, change to uploaded", figures.ms, "none stated");
  report("longest gap between animation frames", figures.gap, "<= 250 ms");
  report("longest gap over 2 s idle just before", figures.idle, "none stated");
  mib("host resident memory growth (VmHWM - VmRSS before)", figures.host, "<= 150 MiB");
  mib("web process resident memory growth", figures.web, "none stated");
  report("host main thread CPU time during the upload", figures.hostCpu, "none stated");
  report("web process main thread CPU time during the upload", figures.webCpu, "none stated");
} finally {
  await session.stop();
  await service.stop();
  // The web process may still be writing its caches as it ends.
  await new Promise((r) => setTimeout(r, 500));
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
