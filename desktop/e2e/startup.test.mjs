// Start-up of the real app: its failures with their messages and exit status, and where it keeps its log.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { comm, descendants } from "../../test-support/proc.mjs";
import { descendantsEnded } from "./webdriver.mjs";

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
    const helpersEnded = descendantsEnded(child.pid);
    child.kill("SIGTERM");
    await exited;
    await helpersEnded();
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});

// The processes below `pid` whose name begins with `name`.
const descendantsNamed = (pid, name) => descendants(pid).filter((child) => comm(child).startsWith(name));

// A process's environment, as it was started.
const environmentOf = (pid) =>
  Object.fromEntries(
    readFileSync(`/proc/${pid}/environ`, "utf8")
      .split("\0")
      .filter(Boolean)
      .map((pair) => [pair.slice(0, pair.indexOf("=")), pair.slice(pair.indexOf("=") + 1)]),
  );

// WebKit paints through GL; without a GPU that GL is a software rasteriser, far slower than painting
// on the CPU, so the web process is asked for CPU painting there. A choice in the environment stands.
test("the web process paints on the CPU where there is no GPU, unless the environment chooses", async () => {
  assert.ok(process.env.DISPLAY, "an X display (scripts/with-test-services provides one)");
  const gpu = existsSync("/dev/dri") && readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));
  const cases = [
    { given: undefined, expected: gpu ? undefined : "1" },
    { given: "0", expected: "0" },
  ];
  for (const { given, expected } of cases) {
    const home = mkdtempSync(join(tmpdir(), "trovena-start-"));
    const env = { ...base(), HOME: home };
    delete env.WEBKIT_SKIA_ENABLE_CPU_RENDERING;
    delete env.LIBGL_ALWAYS_SOFTWARE;
    if (given !== undefined) env.WEBKIT_SKIA_ENABLE_CPU_RENDERING = given;
    const child = spawn(app, [], { env, stdio: ["ignore", "ignore", "ignore"] });
    const exited = new Promise((resolve) => child.once("exit", resolve));
    try {
      const deadline = Date.now() + 60000;
      let web = [];
      while ((web = descendantsNamed(child.pid, "WebKitWebProces")).length === 0) {
        assert.ok(Date.now() < deadline, "the app started its web process");
        assert.equal(child.exitCode, null, "the app is running");
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      assert.equal(environmentOf(web[0]).WEBKIT_SKIA_ENABLE_CPU_RENDERING, expected, `given ${given}`);
    } finally {
      const helpersEnded = descendantsEnded(child.pid);
      child.kill("SIGTERM");
      await exited;
      await helpersEnded();
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    }
  }
});
