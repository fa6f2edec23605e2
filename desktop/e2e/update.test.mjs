// The real app's self-update against a release feed on loopback whose package trickles in: a download
// cut short by the end of the app leaves its staged file beside the executable only until the next
// start, and the page's install command starts no second download while the start-up task's runs.
// The app runs from a copy in a folder of the test's own (the updater replaces the running file).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Session, descendantsEnded, isolatedAppEnv, until } from "./webdriver.mjs";

const built = process.env.TROVENA_APP;
const STAGED = /^\.trovena\.update-[A-Za-z0-9]{6}$/;
const PACKAGE_BYTES = 8 << 20;
const REFUSAL = "the update to version 99.0.0 is already being downloaded and installed: try again when it has finished";

let work;
let app;
let feed;
let packageRequests = 0;
const trickling = new Set();

// The feed offers 99.0.0; its package sends a first piece, then a byte every 200 ms, never ending
// while the test runs.
function startFeed() {
  return new Promise((resolve) => {
    const server = createServer((request, response) => {
      const base = `http://127.0.0.1:${server.address().port}`;
      if (request.url === "/latest.json") {
        response.setHeader("content-type", "application/json");
        response.end(
          JSON.stringify({
            version: "99.0.0",
            platforms: { "linux-x86_64": { url: `${base}/package`, signature: Buffer.from("unsigned").toString("base64") } },
          }),
        );
        return;
      }
      if (request.url !== "/package") {
        response.statusCode = 404;
        response.end();
        return;
      }
      packageRequests += 1;
      response.setHeader("content-type", "application/octet-stream");
      response.setHeader("content-length", String(PACKAGE_BYTES));
      response.write(Buffer.alloc(64 * 1024, 7));
      const timer = setInterval(() => response.write(Buffer.alloc(1, 7)), 200);
      trickling.add(timer);
      const stop = () => {
        clearInterval(timer);
        trickling.delete(timer);
      };
      response.on("close", stop);
    });
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

const feedUrl = () => `http://127.0.0.1:${feed.address().port}/latest.json`;
const staged = () => readdirSync(work).filter((name) => STAGED.test(name));

// The environment of one start: its own home, the test's feed, and the update check `delayMs` after start.
function appEnv(name, delayMs) {
  return isolatedAppEnv(join(work, name), { SHELL_TEST_UPDATER_ENDPOINT: feedUrl(), TROVENA_TEST_UPDATE_DELAY_MS: String(delayMs) });
}

function start(name, delayMs) {
  const child = spawn(app, ["--automation"], { env: appEnv(name, delayMs), stdio: ["ignore", "ignore", "inherit"] });
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  return { child, exited };
}

async function stop({ child, exited }, signal) {
  const helpersEnded = descendantsEnded(child.pid);
  child.kill(signal);
  await exited;
  await helpersEnded();
}

// Waits until the running download has written past its first piece.
function untilStagedAndWritten() {
  return until(
    () => {
      const [name] = staged();
      return name !== undefined && statSync(join(work, name)).size > 64 * 1024 && name;
    },
    { what: "a staged package of the download, past its first piece" },
  );
}

before(async () => {
  assert.ok(built && existsSync(built), "TROVENA_APP names the built app");
  assert.ok(process.env.DISPLAY, "an X display (scripts/with-test-services provides one)");
  work = mkdtempSync(join(tmpdir(), "trovena-update-"));
  app = join(work, "trovena");
  copyFileSync(built, app);
  chmodSync(app, 0o755);
  feed = await startFeed();
});

after(async () => {
  for (const timer of trickling) clearInterval(timer);
  feed?.closeAllConnections();
  await new Promise((resolve) => (feed ? feed.close(resolve) : resolve()));
  if (work) rmSync(work, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

for (const signal of ["SIGKILL", "SIGTERM"]) {
  test(`a download ended by ${signal} leaves its staged file only until the next start`, async () => {
    const downloading = start(`${signal}-first`, 0);
    const name = await untilStagedAndWritten();
    await stop(downloading, signal);
    assert.deepEqual(staged(), [name], "the cut-short download's file is there after the app ended");

    // The next start removes it at once, long before its own update check.
    const next = start(`${signal}-next`, 600000);
    try {
      await until(() => staged().length === 0, { what: `${name} to be removed by the next start` });
    } finally {
      await stop(next, "SIGKILL");
    }
    assert.deepEqual(readdirSync(work).filter((entry) => entry.startsWith(".")), []);
  });
}

test("the page's install command starts no second download while the start-up task's runs", async () => {
  const before = packageRequests;
  const session = await Session.start({ app, env: appEnv("both", 0) });
  try {
    await untilStagedAndWritten();
    assert.equal(packageRequests, before + 1);

    const offered = await session.invoke("shell:updater_check", {});
    assert.equal(offered.ok, true, JSON.stringify(offered));
    assert.equal(offered.value.version, "99.0.0");
    const second = await session.invoke("shell:updater_download_and_install", {});
    assert.deepEqual(second, { ok: false, type: "string", error: REFUSAL });
    assert.equal(packageRequests, before + 1, "one download of the package");
    assert.equal(staged().length, 1);
  } finally {
    await session.stop();
  }
});
