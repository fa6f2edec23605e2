// The "System" theme in the real app under Xvfb, through WebKitWebDriver: after Light or Dark was
// chosen, System follows the desktop again, live. The desktop's preference is its GTK theme, given
// by an XSETTINGS manager (xsettingsd) on the test display and changed while the app runs.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { until, xdotool } from "./webdriver.mjs";
import { startSignedOutApp, stopApp } from "./signed-in-app.mjs";

let fixture;
let session;
let settingsDir;
let settingsFile;
let manager;

/** Sets the desktop's GTK theme; the manager announces it to every GTK client on the display. */
function setDesktopTheme(name) {
  writeFileSync(settingsFile, `Net/ThemeName "${name}"\n`);
  if (manager) manager.kill("SIGHUP");
}

before(async () => {
  settingsDir = mkdtempSync(join(tmpdir(), "trovena-e2e-xsettings-"));
  settingsFile = join(settingsDir, "xsettingsd.conf");
  setDesktopTheme("Adwaita");
  manager = spawn("xsettingsd", ["-c", settingsFile], { stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  manager.stderr.on("data", (chunk) => (log += chunk));
  await until(() => log.includes("_XSETTINGS_S0"), { what: "xsettingsd to own the display's settings" });
  fixture = await startSignedOutApp({ name: "theme" });
  ({ session } = fixture);
});

after(async () => {
  await stopApp(fixture);
  if (manager && manager.exitCode === null) {
    const exited = new Promise((resolve) => manager.once("exit", resolve));
    manager.kill("SIGTERM");
    await exited;
  }
  rmSync(settingsDir, { recursive: true, force: true });
});

// The page's class and the system preference it sees, read together: two reads could straddle a change.
const scheme = () =>
  session.execute(
    "return { page: document.documentElement.classList.contains('dark'), query: matchMedia('(prefers-color-scheme: dark)').matches };",
  );
const pageIsDark = async () => (await scheme()).page;

async function press(keys) {
  const pid = await session.appPid();
  const [id] = (await xdotool("search", "--onlyvisible", "--pid", pid)).split("\n").filter(Boolean);
  await xdotool("windowfocus", "--sync", id);
  await session.execute("document.activeElement?.blur();");
  await xdotool("key", "--clearmodifiers", keys);
}

async function expectScheme(dark, what) {
  await until(async () => {
    const { page, query } = await scheme();
    return page === dark && query === dark;
  }, { what });
}

describe("the System theme in the desktop app", () => {
  test("starts light on a light desktop", async () => {
    await expectScheme(false, "the light page of a light desktop");
  });

  test("after Dark, System is light again on the light desktop", async () => {
    await press("shift+d");
    await until(pageIsDark, { what: "the dark page" });
    await press("shift+s");
    await expectScheme(false, "the page to follow the light desktop again");
  });

  test("in System mode follows the desktop as it turns dark and light again", async () => {
    setDesktopTheme("Adwaita-dark");
    await expectScheme(true, "the page to follow the desktop to dark");
    setDesktopTheme("Adwaita");
    await expectScheme(false, "the page to follow the desktop back to light");
  });

  test("after Light, System follows the dark desktop", async () => {
    await press("shift+l");
    setDesktopTheme("Adwaita-dark");
    // Light holds while chosen, whatever the desktop does.
    await until(async () => {
      const { page, query } = await scheme();
      return page === false && query === true;
    }, { what: "the light page on a dark desktop" });
    await press("shift+s");
    await expectScheme(true, "the page to follow the dark desktop");
    assert.equal(await session.execute("return localStorage.getItem('trovena.theme');"), null);
  });
});
