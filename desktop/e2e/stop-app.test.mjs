// Stopping the app under test: an app that outlives its session is a failure, not a quiet leftover.
// A real process stands in for the app whose session ends without ending it.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { stopApp } from "./signed-in-app.mjs";
import { until } from "./webdriver.mjs";

/** A process that runs until it is ended; ended after the test in any case. */
function startStandIn(t) {
  const app = spawn("sleep", ["600"], { stdio: "ignore" });
  t.after(() => app.kill("SIGKILL"));
  return app;
}

function fixtureOf(app, { endsApp }) {
  const exited = new Promise((resolve) => app.once("exit", resolve));
  const session = {
    appPid: async () => String(app.pid),
    stop: async () => {
      if (endsApp) {
        app.kill("SIGTERM");
        await exited;
      }
    },
  };
  return { fixture: { session, home: mkdtempSync(join(tmpdir(), "trovena-e2e-stop-")) }, exited };
}

describe("stopApp", () => {
  test("fails and kills an app still running after its session ended, and cleans up the rest", async (t) => {
    const app = startStandIn(t);
    const { fixture, exited } = fixtureOf(app, { endsApp: false });
    await assert.rejects(stopApp(fixture, { exitWithin: 1000 }), new RegExp(`the app \\(pid ${app.pid}\\) was still running`));
    assert.equal(await exited, null);
    assert.equal(app.signalCode, "SIGKILL");
    await until(() => !existsSync(fixture.home), { what: "the home to be removed" });
  });

  test("passes when the session's end ends the app", async (t) => {
    const app = startStandIn(t);
    const { fixture } = fixtureOf(app, { endsApp: true });
    await stopApp(fixture, { exitWithin: 1000 });
    assert.equal(app.signalCode, "SIGTERM");
    assert.equal(existsSync(fixture.home), false);
  });
});
