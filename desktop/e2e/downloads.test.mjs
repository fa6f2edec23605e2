// Download feedback of the web UI in the real app under Xvfb, through WebKitWebDriver: a notice with
// the file's name and "Show in folder" (which asks the file manager on the session bus to show the
// file) when a download is saved, one with the reason when it fails; the page can reveal no other file.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";

import { clickOnce, collectEvents, findXPath, followLink, until } from "./webdriver.mjs";
import { startSignedOutApp, stopApp } from "./signed-in-app.mjs";

let fixture;
let session;
let fileManager;
let server;
let serverUrl;
const shown = [];

function startFileManager() {
  const script = fileURLToPath(new URL("./file-manager.py", import.meta.url));
  fileManager = spawn("/usr/bin/python3", [script], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = [];
  createInterface({ input: fileManager.stdout }).on("line", (line) => {
    const value = JSON.parse(line);
    lines.push(value);
    if (value.show_items) shown.push(...value.show_items);
  });
  return until(() => lines.some((line) => line.ready), { what: "the file manager on the session bus" });
}

function startServer() {
  server = createServer((request, response) => {
    if (request.url === "/export.zip") {
      response.writeHead(200, { "content-type": "application/zip", "content-disposition": 'attachment; filename="export.zip"' });
      response.end("PK\u0003\u0004 archive");
    } else {
      response.writeHead(410, { "content-type": "text/plain" });
      response.end("gone");
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}`)));
}

before(async () => {
  await startFileManager();
  serverUrl = await startServer();
  fixture = await startSignedOutApp({
    name: "downloads",
    prepareHome: (home) => {
      mkdirSync(join(home, "config"), { recursive: true });
      writeFileSync(join(home, "config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Fetched"\n');
    },
  });
  ({ session } = fixture);
  // The notices come from the page's own "shell:download" listener, which it registers once its
  // sign-in page is up; a download finished before that would have no notice. The bridge answers
  // in order, so once a listener of ours registered after the page's frames has its answer, the
  // page's is in place too.
  await find("//button[normalize-space()='Sign in with browser']", "the sign-in page");
  await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => done(true), 0)));`,
  );
  await collectEvents(session, "shell:download");
});

after(async () => {
  await stopApp(fixture);
  fileManager?.stdin.end();
  fileManager?.kill();
  server?.close();
  server?.closeAllConnections();
});

const find = (xpath, what) => findXPath(session, xpath, what);

const toast = (text) => `//*[@data-slot='flash-toast' and contains(., ${JSON.stringify(text)})]`;

const follow = (path) => followLink(session, `${serverUrl}${path}`);

describe("download notices in the desktop app", () => {
  test("a saved download shows its file name, and Show in folder has the file manager show it", async () => {
    await follow("/export.zip");
    const notice = toast("Download finished");
    await find(`${notice}[contains(., 'export.zip')]`, "the notice of the saved download");
    const file = join(fixture.home, "Fetched", "export.zip");
    assert.ok(existsSync(file));
    await clickOnce(session, find, `${notice}//button[normalize-space()='Show in folder']`, "Show in folder");
    await until(() => shown.includes(pathToFileURL(file).href), { what: "the file manager to be asked to show the file" });
  });

  test("a failed download says why", async () => {
    await follow("/gone.zip");
    await find(`${toast("Download failed")}[contains(., 'the server answered 410 Gone')]`, "the notice of the failure");
  });

  test("the page cannot have any other file shown", async () => {
    const count = shown.length;
    const refused = await session.invoke("shell:reveal_download", { path: join(fixture.home, "config", "io.trovena.desktop", "config.json") });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /is not a finished download/);
    assert.equal(shown.length, count);
  });
});
