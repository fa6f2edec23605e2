// Start-up failures of the real app, with their messages and exit status.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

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
  for (const name of ["HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"]) delete env[name];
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
