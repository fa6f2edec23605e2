// An export archive of about 50 MiB downloaded inside the app: one item of the test seed carries a
// 50 MiB document (incompressible bytes), an export of its database is built, and the exports page's
// Download link is clicked again and again. Measured in the page: from the click to the host's
// "finished" download event, and the longest gap between animation frames meanwhile (the page should
// keep drawing while the web view saves the file). The service runs in its own process (the harness's).
// A benchmark, not a test: it prints figures and never fails on them. Needs a built app:
//   cd local-service && ../scripts/with-test-services node --import tsx ../bench/export_download.mts [--runs N] [--app PATH]
import fs from "node:fs";
import path from "node:path";
import { randomBytes } from "node:crypto";
import { parseArgs } from "node:util";
import { storeUpload } from "../local-service/src/store/uploads.ts";
import { until, type Session } from "../desktop/e2e/webdriver.mjs";
import { pageOf, startSignedOutApp, stopApp } from "../desktop/e2e/signed-in-app.mjs";
import { databaseId, desktopToken, report, startService } from "./harness.mjs";
import { seededDataFolder } from "./service-data.mts";
import { idleFrameGap } from "./upload-bench-common.mjs";

const root = path.resolve(import.meta.dirname, "..");
const { values } = parseArgs({
  options: {
    runs: { type: "string", default: "5" },
    app: { type: "string", default: path.join(root, "build/rel/desktop/host/trovena") },
  },
});
if (!fs.existsSync(values.app)) throw new Error(`${values.app} is missing: build it (a build with the tests, whose app reaches only loopback: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/rel)`);
process.env.TROVENA_APP = values.app;

const data = seededDataFolder("test", (store) => {
  const database = store.databases.find({ name: "Ada's home" })!;
  const [item] = store.items.all({ database_id: database.id }, "item_number, id");
  const bytes = randomBytes(50 * 1024 * 1024);
  const upload = storeUpload(store, {
    database_id: database.id, user_id: null, kind: "document", filename: "scan.pdf", content_type: "application/pdf", bytes, now: Math.floor(Date.now() / 1000),
  });
  const document = { id: store.nextId(), upload_id: upload.id, filename: upload.filename, content_type: upload.content_type, byte_size: upload.byte_size, url: "" };
  store.items.update(item!.id, { documents: [...item!.documents, document] });
});
const service = await startService({ data: data.folder, testControl: true });
const token = await desktopToken(service.url);
const exportsUrl = `${service.url}/api/v1/databases/${await databaseId(service.url, token, "Ada's home")}/exports`;

// The desktop suite's helpers are plain JavaScript: its fixture gains the app's session as it starts.
interface AppFixture {
  home: string;
  session: Session;
}
const startApp = startSignedOutApp as unknown as (options: {
  name: string;
  serviceUrl: string;
  env: Record<string, string>;
  prepareHome: (home: string) => void;
}) => Promise<AppFixture>;
const fixture = await startApp({
  name: "bench-download",
  serviceUrl: service.url,
  env: { TZ: "UTC" },
  prepareHome: (home) => fs.writeFileSync(path.join(home, "config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n'),
});
try {
  const { session } = fixture;
  const page = pageOf(session);
  await page.signIn();
  const shell = await page.openDatabase("Ada's home");
  await page.clickLink(`${shell}/settings`, "the settings link");
  await page.clickLink(`${shell}/settings/exports`, "the Exports tile");
  await page.click("//button[normalize-space()='Start export']", "Start export");
  await page.find("//a[normalize-space()='Download']", "the Download link", 60000);
  const listed = (await (await fetch(exportsUrl, { headers: { authorization: `Bearer ${token}` } })).json()) as { exports: { status: string; archive_byte_size: number }[] };
  const archiveBytes = listed.exports.find((e) => e.status === "ready")!.archive_byte_size;
  console.log(`archive: ${archiveBytes} bytes (${(archiveBytes / 1024 / 1024).toFixed(1)} MiB), ${values.runs} runs, app ${values.app}`);

  await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     window.__downloads = [];
     window.__TROVENA_SHELL__.listen("shell:download", (event) => window.__downloads.push({ ...event, at: performance.now() })).then(() => done(true));`,
  );
  // A window without the focus may not be drawn at all: no frames to measure.
  await page.focusWindow();
  const downloads = path.join(fixture.home, "Downloads");
  const times: number[] = [];
  const gaps: number[] = [];
  const idles: number[] = [];
  for (let run = 0; run < Number(values.runs); run++) {
    // The same page drawing with nothing to do: the display's own gaps, for comparison.
    idles.push(await session.executeAsync(`(${idleFrameGap})(2000).then(arguments[arguments.length - 1]);`));
    await session.execute(`
      window.__downloads.length = 0;
      window.__frames = { clicked: 0, last: 0, longest: 0, running: true };
      const link = [...document.querySelectorAll("a")].find((a) => a.textContent.trim() === "Download");
      link.addEventListener("click", () => { window.__frames.clicked = performance.now(); }, { capture: true, once: true });
      const frame = (now) => {
        const f = window.__frames;
        if (!f.running) return;
        if (f.clicked) {
          if (f.last) f.longest = Math.max(f.longest, now - f.last);
          f.last = now;
        }
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);`);
    await page.click("//a[normalize-space()='Download']", "the Download link");
    const finished = await until(
      () => session.execute("return window.__downloads.find((e) => e.event === 'finished' || e.event === 'failed') ?? false;"),
      { what: "the download", timeout: 300000, interval: 100 },
    );
    const frames = await session.execute("window.__frames.running = false; return window.__frames;");
    if (finished.event !== "finished") throw new Error(`download failed: ${finished.error}`);
    if (fs.statSync(finished.path).size !== archiveBytes) throw new Error(`${finished.path} is incomplete`);
    times.push(finished.at - frames.clicked);
    gaps.push(frames.longest);
    console.log(`run ${run + 1}: ${(finished.at - frames.clicked).toFixed(0)} ms, gap ${frames.longest.toFixed(0)} ms (idle ${idles.at(-1)!.toFixed(0)} ms)`);
    fs.rmSync(finished.path);
    if ((await page.path()) !== `${shell}/settings/exports`) throw new Error("the page went away");
  }
  report("50 MiB archive, click to saved", times, "none stated");
  report("longest gap between animation frames", gaps, "page responsive");
  report("longest gap over 2 s idle just before", idles, "none stated");
  console.log(`files left in the download folder: ${fs.readdirSync(downloads).length}`);
} finally {
  await stopApp(fixture);
  await service.stop();
  data.remove();
}
