// "Reveal Log File in Finder" in the real app under Xvfb, on the tests' private session bus, where no
// file manager runs: the log's folder goes to the desktop's handler for folders, then to xdg-open;
// when both fail the app says where the file is, in a dialog of its own.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Session, until, xdotool, isolatedAppEnv } from "./webdriver.mjs";

const app = process.env.TROVENA_APP;
const TITLE = "The log file could not be shown";

let session;
let home;
let calls;

// A program that records its arguments in calls/<name> and fails with `status`.
function failingStub(path, name, status) {
  writeFileSync(path, `#!/bin/sh\nprintf '%s\\n' "$@" > '${join(calls, name)}'\nexit ${status}\n`);
  chmodSync(path, 0o755);
}

before(async () => {
  assert.ok(app && existsSync(app), "TROVENA_APP names the built app");
  home = mkdtempSync(join(tmpdir(), "trovena-e2e-reveal-"));
  calls = join(home, "calls");
  const bin = join(home, "bin");
  for (const dir of [calls, bin, join(home, "data", "applications"), join(home, "config")]) mkdirSync(dir, { recursive: true });
  // The desktop's handler for folders, and xdg-open finding no method, as on a bare desktop.
  failingStub(join(bin, "folder-viewer"), "folder-viewer", 1);
  failingStub(join(bin, "xdg-open"), "xdg-open", 3);
  writeFileSync(
    join(home, "data", "applications", "folder-viewer.desktop"),
    `[Desktop Entry]\nType=Application\nName=Folder viewer\nExec=${join(bin, "folder-viewer")} %u\nMimeType=inode/directory;\n`,
  );
  writeFileSync(join(home, "config", "mimeapps.list"), "[Default Applications]\ninode/directory=folder-viewer.desktop\n");
  const env = isolatedAppEnv(home, { PATH: `${bin}:${process.env.PATH}`, XDG_STATE_HOME: join(home, "state") });
  delete env.BROWSER;
  session = await Session.start({ app, env });
  await until(
    () => session.execute("return document.readyState === 'complete' && typeof window.__TROVENA_SHELL__ === 'object';"),
    { what: "the page and its bridge", timeout: 60000 },
  );
});

after(async () => {
  await session?.stop();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

async function appWindows(name) {
  const pid = await session.appPid();
  const args = ["search", "--all", "--onlyvisible", "--pid", pid];
  if (name) args.push("--name", name);
  return (await xdotool(...args).catch(() => "")).split("\n").filter(Boolean);
}

test("with no way to show the log's folder, the app says where the log file is", async () => {
  const [main] = await appWindows();
  await xdotool("windowfocus", "--sync", main);
  // The menu bar from the keyboard: the View menu is the fourth, the item its last.
  await xdotool("key", "--clearmodifiers", "F10");
  for (const key of ["Right", "Right", "Right", "Up", "Return"]) await xdotool("key", key);
  const [dialog] = await until(async () => {
    const found = await appWindows(TITLE);
    return found.length > 0 && found;
  }, { what: "the dialog that tells where the log file is" });
  // Both ways were tried, with the log's folder.
  const folder = readFileSync(join(calls, "xdg-open"), "utf8").trim();
  assert.match(folder, /^file:\/\/.*\/io\.trovena\.desktop\/logs$/);
  assert.equal(decodeURIComponent(readFileSync(join(calls, "folder-viewer"), "utf8").trim().replace(/^file:\/\//, "")), decodeURIComponent(folder.replace(/^file:\/\//, "")));
  await xdotool("windowfocus", "--sync", dialog);
  await xdotool("key", "Return");
  await until(async () => (await appWindows(TITLE)).length === 0, { what: "the dialog to close" });
});
