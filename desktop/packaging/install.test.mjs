// `cmake --install` of the build into a temporary prefix gives a program that desktops can list,
// launch and match to its window, also when the prefix's bin folder is not on PATH (a user's
// ~/.local/bin often is not) and its path holds a space.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { appConfig, checkInstalledTree } from "./installed-tree.mjs";

const exec = promisify(execFile);

// The applications GLib's launchers list (Gio.AppInfo drops an entry whose program it cannot find),
// and the program each runs: its command line split as GLib splits it to launch.
const LIST_APPLICATIONS = `
import json, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
print(json.dumps({info.get_id(): GLib.shell_parse_argv(info.get_commandline())[1][0] for info in Gio.AppInfo.get_all()}))
`;

test("cmake --install puts the executable, desktop entry, icons and metainfo under the prefix", async () => {
  const build = process.env.TROVENA_BUILD_DIR;
  assert.ok(build, "TROVENA_BUILD_DIR names the build folder");
  const home = mkdtempSync(join(tmpdir(), "trovena-install-"));
  const prefix = join(home, "user's programs");
  try {
    await exec("cmake", ["--install", build, "--prefix", prefix], { maxBuffer: 1 << 24 });
    const { executable } = await checkInstalledTree(prefix);

    // The prefix's share folder as the user's data folder, as for an install into ~/.local.
    const env = { ...process.env, PATH: "/usr/bin:/bin", XDG_DATA_HOME: join(prefix, "share"), XDG_DATA_DIRS: join(home, "none") };
    const { stdout } = await exec("python3", ["-c", LIST_APPLICATIONS], { env });
    const listed = JSON.parse(stdout);
    assert.equal(listed[`${appConfig().identifier}.desktop`], executable, `the launcher's list: ${stdout}`);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
