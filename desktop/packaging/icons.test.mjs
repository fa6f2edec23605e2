// The bundle's icons: every one listed in app.json exists at its size, all are renderings of the one
// artwork icon.svg as committed, and that artwork carries the web UI's mark.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { promisify } from "node:util";

import { appConfig, pngSize } from "./installed-tree.mjs";

const exec = promisify(execFile);
const hostDir = dirname(process.env.TROVENA_APP_JSON ?? "");
const config = appConfig();

// The square sizes inside an .icns file, by entry type.
const ICNS_SIZES = { is32: 16, s8mk: 16, icp4: 16, il32: 32, l8mk: 32, icp5: 32, it32: 128, t8mk: 128, ic07: 128, ic08: 256, ic09: 512, ic10: 1024 };

function icnsSizes(path) {
  const bytes = readFileSync(path);
  assert.equal(bytes.subarray(0, 4).toString("latin1"), "icns");
  assert.equal(bytes.readUInt32BE(4), bytes.length, "the .icns length field");
  const sizes = new Set();
  for (let at = 8; at < bytes.length; at += bytes.readUInt32BE(at + 4)) {
    const type = bytes.subarray(at, at + 4).toString("latin1");
    if (type in ICNS_SIZES) sizes.add(ICNS_SIZES[type]);
  }
  return [...sizes].sort((a, b) => a - b);
}

function icoSizes(path) {
  const bytes = readFileSync(path);
  assert.equal(bytes.readUInt16LE(0), 0);
  assert.equal(bytes.readUInt16LE(2), 1, "an icon, not a cursor");
  const sizes = [];
  for (let index = 0; index < bytes.readUInt16LE(4); index++) {
    const width = bytes[6 + index * 16] || 256;
    const height = bytes[7 + index * 16] || 256;
    assert.equal(width, height);
    sizes.push(width);
  }
  return sizes.sort((a, b) => a - b);
}

// What each listed icon must hold: "WxH.png" is that size, "WxH@2x.png" twice it, icon.png the
// largest rendering; the .icns and .ico hold the sizes their systems ask for.
const EXPECTED = [
  [/^icons\/(\d+)x\1\.png$/, (path, match) => assert.deepEqual(pngSize(path), [+match[1], +match[1]])],
  [/^icons\/(\d+)x\1@2x\.png$/, (path, match) => assert.deepEqual(pngSize(path), [2 * match[1], 2 * match[1]])],
  [/^icons\/icon\.png$/, (path) => assert.deepEqual(pngSize(path), [512, 512])],
  [/^icons\/icon\.icns$/, (path) => assert.deepEqual(icnsSizes(path), [16, 32, 128, 256, 512])],
  [/^icons\/icon\.ico$/, (path) => assert.deepEqual(icoSizes(path), [16, 32, 48, 64, 256])],
];

test("every icon app.json lists exists and has its sizes", () => {
  const listed = [...config.bundle.icons, config.bundle.window_icon];
  assert.ok(listed.length >= 6);
  for (const name of listed) {
    const path = join(hostDir, name);
    assert.ok(existsSync(path), `${name} exists`);
    const rule = EXPECTED.find(([pattern]) => pattern.test(name));
    assert.ok(rule, `${name} has a known size`);
    rule[1](path, rule[0].exec(name));
  }
  assert.deepEqual(pngSize(join(hostDir, config.bundle.window_icon)), [32, 32], "the window icon");
});

test("the committed icons are what make-icons.sh renders from icon.svg now", async () => {
  const out = mkdtempSync(join(tmpdir(), "trovena-icons-"));
  try {
    await exec(join(hostDir, "icons/make-icons.sh"), [out]);
    for (const name of config.bundle.icons) {
      const file = name.replace(/^icons\//, "");
      assert.ok(
        readFileSync(join(out, file)).equals(readFileSync(join(hostDir, name))),
        `${name} is out of date: run desktop/host/icons/make-icons.sh and commit the result`,
      );
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});

test("the artwork's squares are the web UI's mark", () => {
  const squares = (text) =>
    [...text.matchAll(/<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" rx="(\d+)"/g)].map((m) => m.slice(1).join(" "));
  const web = squares(readFileSync(join(hostDir, "../../frontend/src/app/favicon.ts"), "utf8"));
  assert.equal(web.length, 4, "the favicon's four squares");
  assert.deepEqual(squares(readFileSync(join(hostDir, "icons/icon.svg"), "utf8")), web);
});
