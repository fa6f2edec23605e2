// One running instance per session: a second launch hands over to the first through the session
// bus (the application id's name) and exits, and the first shows its window again. Apps started for
// automation stay apart: they neither take the name nor hand over. The launches share a private bus
// of this test's own, so apps of other tests on the display take no part.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { startService } from "./signed-in-app.mjs";
import { descendantsEnded, isolatedAppEnv, until, xdotool } from "./webdriver.mjs";

const exec = promisify(execFile);
const app = process.env.TROVENA_APP;
const APP_ID = "io.trovena.desktop";
const SLOW = { timeout: 60000 }; // a sanitised build on a loaded machine starts slowly

let home;
let service;
let bus;
let busAddress;
const launched = [];

// A session bus with nothing to activate: no keyring or settings daemon starts on it.
const BUS_CONFIG = `<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${tmpdir()}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>`;

before(async () => {
  assert.ok(app && existsSync(app), "TROVENA_APP names the built app");
  assert.ok(process.env.DISPLAY, "an X display (scripts/with-test-services provides one)");
  home = mkdtempSync(join(tmpdir(), "trovena-single-"));
  ({ child: service } = await startService({ data: join(home, "service") }).then((started) => {
    const configDir = join(home, "config", APP_ID);
    mkdirSync(configDir, { recursive: true });
    writeFileSync(join(configDir, "config.json"), JSON.stringify({ backend_origin: started.url }));
    return started;
  }));
  writeFileSync(join(home, "bus.conf"), BUS_CONFIG);
  bus = spawn("dbus-daemon", [`--config-file=${join(home, "bus.conf")}`, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  busAddress = await new Promise((resolve, reject) => {
    let output = "";
    bus.stdout.on("data", (chunk) => {
      output += chunk;
      if (output.includes("\n")) resolve(output.split("\n")[0].trim());
    });
    bus.once("exit", (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
});

after(async () => {
  const helpersEnded = launched.filter(running).map((child) => descendantsEnded(child.pid));
  for (const child of launched) if (running(child)) child.kill("SIGKILL");
  await Promise.all(helpersEnded.map((waited) => waited()));
  service?.kill("SIGTERM");
  bus?.kill("SIGTERM");
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

function launch(args = []) {
  const child = spawn(app, args, {
    env: isolatedAppEnv(home, { DBUS_SESSION_BUS_ADDRESS: busAddress }),
    stdio: ["ignore", "ignore", "pipe"],
  });
  child.stderrText = "";
  child.stderr.on("data", (chunk) => (child.stderrText += chunk));
  child.exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve(code ?? signal)));
  launched.push(child);
  return child;
}

async function stop(child) {
  if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
  await child.exited;
}

const running = (child) => child.exitCode === null && child.signalCode === null;

async function visibleWindows(child) {
  const found = await xdotool("search", "--onlyvisible", "--pid", String(child.pid)).catch(() => "");
  return found.split("\n").filter(Boolean);
}

// The process that holds the application id's name on the bus, or 0.
async function nameOwner() {
  const { stdout } = await exec("gdbus", ["call", "--address", busAddress, "--dest", "org.freedesktop.DBus",
    "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", APP_ID])
    .catch(() => ({ stdout: "" }));
  return Number(/uint32 (\d+)/.exec(stdout)?.[1] ?? 0);
}

async function startedInstance(args = []) {
  const child = launch(args);
  const [window] = await until(async () => {
    assert.ok(running(child), `the app ended early: ${child.stderrText}`);
    const windows = await visibleWindows(child);
    return windows.length === 1 && windows;
  }, { what: "the app's window", ...SLOW });
  return { child, window };
}

test("a second launch hands over to the running app, which shows its window, and exits", async () => {
  const first = await startedInstance();
  await until(async () => (await nameOwner()) === first.child.pid, { what: "the first app to hold the name", ...SLOW });
  // Hidden behind the desktop's back, so that only the hand-over can bring it back.
  await xdotool("windowunmap", "--sync", first.window);
  assert.deepEqual(await visibleWindows(first.child), []);

  const second = launch();
  await until(() => !running(second), { what: "the second launch to exit", ...SLOW });
  assert.equal(second.exitCode, 0, second.stderrText);
  await until(async () => (await visibleWindows(first.child)).includes(first.window), { what: "the first window shown again", ...SLOW });
  assert.ok(running(first.child), "the first app keeps running");
  assert.equal(await nameOwner(), first.child.pid);
  await stop(first.child);
});

test("apps under automation neither take the name nor hand over to the running app", async () => {
  const automated = await startedInstance(["--automation"]);
  assert.equal(await nameOwner(), 0, "an automated app holds no name");
  const user = await startedInstance();
  await until(async () => (await nameOwner()) === user.child.pid, { what: "the user's app to hold the name", ...SLOW });
  const another = await startedInstance(["--automation"]);
  assert.ok(running(automated.child) && running(user.child) && running(another.child), "three apps run side by side");
  assert.equal(await nameOwner(), user.child.pid);
  await Promise.all([stop(automated.child), stop(user.child), stop(another.child)]);
});
