// The Debian package made by CPack from the build: its control data, lintian's report, its files
// unpacked into a temporary folder (nothing installed on the machine), and the unpacked executable
// started under the X server up to its first screen, its window matching the desktop entry.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { appConfig, checkInstalledTree } from "./installed-tree.mjs";
import { startSignedOutApp, stopApp } from "../e2e/signed-in-app.mjs";
import { until, xdotool } from "../e2e/webdriver.mjs";

const exec = promisify(execFile);
const config = appConfig();
let work;
let deb;
let root;

before(async () => {
  const build = process.env.TROVENA_BUILD_DIR;
  assert.ok(build, "TROVENA_BUILD_DIR names the build folder");
  work = mkdtempSync(join(tmpdir(), "trovena-package-"));
  await exec("cpack", ["--config", join(build, "CPackConfig.cmake"), "-B", join(work, "out")], { maxBuffer: 1 << 24 });
  deb = join(work, "out", `${config.package.short_name}_${config.version}_amd64.deb`);
  assert.ok(existsSync(deb), `cpack made ${deb}`);
  root = join(work, "root");
  await exec("dpkg-deb", ["-x", deb, root]);
});

after(() => {
  if (work) rmSync(work, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
});

test("the package's control data names it, its version and the libraries it needs", async () => {
  const field = async (name) => (await exec("dpkg-deb", ["-f", deb, name])).stdout.trim();
  assert.equal(await field("Package"), config.package.short_name);
  assert.equal(await field("Version"), config.version);
  assert.equal(await field("Architecture"), "amd64");
  const depends = await field("Depends");
  for (const library of ["libgtk-3-0", "libwebkit2gtk-4.1-0", "libsecret-1-0", "libcurl4"]) {
    assert.match(depends, new RegExp(`(^|, )${library} `), `Depends computed from the executable: ${depends}`);
  }
});

test("lintian finds no error or warning in the package", async () => {
  let report;
  try {
    report = await exec("lintian", ["--fail-on", "error,warning", "--display-info", deb], { maxBuffer: 1 << 24 });
  } catch (error) {
    assert.fail(`lintian (exit status ${error.code}):\n${error.stdout}${error.stderr}`);
  }
  assert.doesNotMatch(report.stdout, /^[EW]: /m, report.stdout);
});

test("the unpacked files are those of an install under /usr", async () => {
  await checkInstalledTree(join(root, "usr"), { installedAt: "/usr" });
});

// A pixel of a _NET_WM_ICON read back by xprop (its 32-bit values: width, height, then ARGB rows).
function iconPixel(values, x, y) {
  const argb = values[2 + y * values[0] + x];
  return { red: (argb >>> 16) & 255, green: (argb >>> 8) & 255, blue: argb & 255 };
}

test("the unpacked executable opens its first screen in a window that matches the entry", async () => {
  const executable = join(root, "usr/bin", config.package.short_name);
  const previous = process.env.TROVENA_APP;
  process.env.TROVENA_APP = executable;
  let fixture;
  try {
    fixture = await startSignedOutApp({ name: "package" });
    const { session } = fixture;
    // The web UI comes from the executable itself: nothing of the build tree is read.
    assert.ok(
      await session.execute("return location.protocol === 'trovena:';"),
      "the page is served from the embedded assets",
    );
    await until(
      () => session.execute(`return location.pathname === "/login" &&
        [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Sign in with browser");`),
      { what: "the sign-in screen", timeout: 60000 },
    );
    const pid = await session.appPid();
    const [window] = (await xdotool("search", "--onlyvisible", "--pid", pid)).split("\n").filter(Boolean);
    const { stdout: wmClass } = await exec("xprop", ["-id", window, "-notype", "WM_CLASS", "_GTK_APPLICATION_ID"]);
    assert.match(wmClass, new RegExp(`WM_CLASS = "${config.identifier}", "${config.identifier}"`));
    assert.match(wmClass, new RegExp(`_GTK_APPLICATION_ID = "${config.identifier}"`));
    const { stdout: icon } = await exec("xprop", ["-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
      { maxBuffer: 1 << 22 });
    const values = icon.replace(/^[^=]*=/, "").split(",").map((value) => Number(value.trim()) >>> 0);
    assert.deepEqual(values.slice(0, 2), [32, 32], "the window icon is the 32 × 32 bundle icon");
    assert.equal(values.length, 2 + 32 * 32);
    // The brand mark: light squares, the top right one coral.
    const light = iconPixel(values, 10, 10);
    const coral = iconPixel(values, 21, 10);
    assert.ok(light.red > 230 && light.green > 230 && light.blue > 210, `light square ${JSON.stringify(light)}`);
    assert.ok(coral.red > 230 && coral.green < 160 && coral.blue < 140, `coral square ${JSON.stringify(coral)}`);
  } finally {
    await stopApp(fixture);
    process.env.TROVENA_APP = previous;
  }
});
