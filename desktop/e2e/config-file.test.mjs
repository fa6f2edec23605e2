// The real app under Xvfb and its config.json. A config.json that cannot be read as a file: a named
// pipe (which would block whoever opens it until a writer comes) and a link to an endless device; the
// app still opens its window and its bridge answers, and the commands that need the file say what is
// wrong. And saves that would make a file the app could not read back, which are refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Session, until, xdotool, isolatedAppEnv } from "./webdriver.mjs";

const app = process.env.TROVENA_APP;

const cases = [
  {
    name: "a named pipe",
    make: (file) => execFileSync("mkfifo", [file]),
    says: "is a named pipe, not a regular file",
  },
  {
    name: "a link to /dev/zero",
    make: (file) => symlinkSync("/dev/zero", file),
    says: "is a character device, not a regular file",
  },
];

for (const { name, make, says } of cases) {
  test(`with config.json ${name} the window opens and the commands say why they cannot read it`, async () => {
    assert.ok(app && existsSync(app), "TROVENA_APP names the built app");
    assert.ok(process.env.DISPLAY, "an X display (scripts/with-test-services provides one)");
    const home = mkdtempSync(join(tmpdir(), "trovena-e2e-config-"));
    const dir = join(home, "config", "io.trovena.desktop");
    mkdirSync(dir, { recursive: true });
    const file = join(dir, "config.json");
    make(file);
    let session;
    try {
      session = await Session.start({ app, env: isolatedAppEnv(home) });
      await until(
        () =>
          session.execute(
            "return document.readyState === 'complete' && typeof window.__TROVENA_SHELL__ === 'object';",
          ),
        { what: "the page and its bridge", timeout: 60000 },
      );
      const pid = await session.appPid();
      const windows = (await xdotool("search", "--onlyvisible", "--pid", pid)).split("\n").filter(Boolean);
      assert.equal(windows.length, 1, "one visible window");

      const origin = await session.invoke("get_backend_origin", {});
      assert.deepEqual(origin, { ok: false, type: "string", error: `${file} ${says}` });
      const printing = await session.invoke("get_desktop_printing_config", {});
      assert.deepEqual(printing, { ok: false, type: "string", error: `${file} ${says}` });
    } finally {
      await session?.stop();
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    }
  });
}

// What the reader would refuse is never written: an oversized backend origin or printing
// configuration is refused with a message, and config.json keeps its text, so every later command
// still reads it.
test("an oversized save is refused and config.json is left as it was", async () => {
  assert.ok(app && existsSync(app), "TROVENA_APP names the built app");
  const home = mkdtempSync(join(tmpdir(), "trovena-e2e-config-"));
  const dir = join(home, "config", "io.trovena.desktop");
  mkdirSync(dir, { recursive: true });
  const file = join(dir, "config.json");
  const text = '{\n  "backend_origin": "https://kept.example",\n  "printing": {\n    "printers": []\n  }\n}';
  writeFileSync(file, text);
  let session;
  try {
    session = await Session.start({ app, env: isolatedAppEnv(home) });
    await until(() => session.execute("return typeof window.__TROVENA_SHELL__ === 'object';"), {
      what: "the bridge",
      timeout: 60000,
    });
    // The 2 MiB values are made in the page, as a hostile or broken page would send them.
    const invokeWithLong = (command, build) =>
      session.executeAsync(
        `const done = arguments[arguments.length - 1];
         const long = "a".repeat(2 * 1024 * 1024);
         window.__TROVENA_SHELL__.invoke(arguments[0], (${build})(long)).then(
           (value) => done({ ok: true, value }),
           (error) => done({ ok: false, error: String(error) }));`,
        command,
      );
    const cases = [
      {
        command: "set_backend_origin",
        build: "(long) => ({ origin: 'https://' + long + '.example' })",
        error: "Backend server must be at most 2048 characters long.",
      },
      {
        command: "save_desktop_printing_config",
        build:
          "(long) => ({ printing: { printers: [{ external_id: 'p', name: long, system_name: 'Q' }] } })",
        error: `${file} is larger than 1 MiB, more than a configuration file holds`,
      },
    ];
    for (const { command, build, error } of cases) {
      const answer = await invokeWithLong(command, build);
      // Shortened: an accepted 2 MiB value would fill the report.
      assert.deepEqual({ ok: answer.ok, error: answer.error ?? `(resolved with ${String(answer.value).slice(0, 60)}…)` }, { ok: false, error }, command);
      assert.equal(readFileSync(file, "utf8"), text, `${command} left config.json as it was`);
    }
    assert.deepEqual(await session.invoke("get_backend_origin", {}), { ok: true, value: "https://kept.example" });
    const reset = await session.invoke("reset_backend_origin", {});
    assert.equal(reset.ok, true, JSON.stringify(reset));
  } finally {
    await session?.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
});
