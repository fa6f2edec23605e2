// Start-up of the real app: its failures with their messages and exit status, and where it keeps its log.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

const app = process.env.TROVENA_APP;

function run(env) {
  return new Promise((resolve, reject) => {
    const child = spawn(app, [], { env, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`the app did not stop: ${stderr}`));
    }, 60000);
    child.on("exit", (code) => {
      clearTimeout(timer);
      resolve({ code, stderr });
    });
  });
}

const base = () => {
  const env = { ...process.env, NO_AT_BRIDGE: "1", ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? "detect_leaks=0" };
  for (const name of ["HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"]) delete env[name];
  return env;
};

test("without a display the app stops with the run error", async () => {
  const env = base();
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const home = mkdtempSync(join(tmpdir(), "trovena-start-"));
  try {
    const { code, stderr } = await run({ ...env, HOME: home });
    assert.equal(code, 101);
    assert.match(stderr, /^error while running Trovena desktop app: failed to initialise GTK: cannot open the display$/m);
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});

test("when the configuration directory cannot be resolved the setup hook fails the start", async () => {
  const { code, stderr } = await run(base());
  assert.equal(code, 101);
  assert.match(
    stderr,
    /^Failed to setup app: error encountered during setup hook: unable to resolve the home directory: HOME is not set$/m,
  );
});

// The log is state, kept in $XDG_STATE_HOME (by default ~/.local/state); a log that an older version
// left in the data folder is left as it was.
test("the log is opened in the state folder and an old log in the data folder is left alone", async () => {
  assert.ok(process.env.DISPLAY, "an X display (scripts/with-test-services provides one)");
  const home = mkdtempSync(join(tmpdir(), "trovena-start-"));
  const oldLog = join(home, ".local", "share", "io.trovena.desktop", "logs", "desktop.log");
  const log = join(home, ".local", "state", "io.trovena.desktop", "logs", "desktop.log");
  mkdirSync(dirname(oldLog), { recursive: true });
  writeFileSync(oldLog, "1700000000.000 --- an earlier run ---\n");
  const child = spawn(app, [], { env: { ...base(), HOME: home }, stdio: ["ignore", "ignore", "ignore"] });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  try {
    const deadline = Date.now() + 60000;
    const marker = `--- log opened at ${log} ---`;
    while (!(existsSync(log) && readFileSync(log, "utf8").includes(marker))) {
      assert.ok(Date.now() < deadline, `the app opened ${log}`);
      assert.equal(child.exitCode, null, "the app is running");
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.equal(readFileSync(oldLog, "utf8"), "1700000000.000 --- an earlier run ---\n");
    assert.deepEqual(readdirSync(dirname(oldLog)), ["desktop.log"]);
  } finally {
    child.kill("SIGTERM");
    await exited;
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});
