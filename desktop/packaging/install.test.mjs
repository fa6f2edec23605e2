// `cmake --install` of the build into a temporary prefix gives a program that desktops can list,
// launch and match to its window.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { checkInstalledTree } from "./installed-tree.mjs";

const exec = promisify(execFile);

test("cmake --install puts the executable, desktop entry, icons and metainfo under the prefix", async () => {
  const build = process.env.TROVENA_BUILD_DIR;
  assert.ok(build, "TROVENA_BUILD_DIR names the build folder");
  const prefix = mkdtempSync(join(tmpdir(), "trovena-install-"));
  try {
    await exec("cmake", ["--install", build, "--prefix", prefix], { maxBuffer: 1 << 24 });
    await checkInstalledTree(prefix);
  } finally {
    rmSync(prefix, { recursive: true, force: true });
  }
});
