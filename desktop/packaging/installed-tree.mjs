// Checks of an installed tree (a `cmake --install` prefix or an unpacked package): the executable,
// the desktop entry, the hicolor icons and the AppStream metadata, with the validators the desktops
// themselves rely on.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { accessSync, constants, existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

const exec = promisify(execFile);

export function appConfig() {
  const path = process.env.TROVENA_APP_JSON;
  assert.ok(path && existsSync(path), "TROVENA_APP_JSON names desktop/host/app.json");
  return JSON.parse(readFileSync(path, "utf8"));
}

/** Width and height of a PNG file, from its header. */
export function pngSize(path) {
  const bytes = readFileSync(path);
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG", `${path} is a PNG file`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

/** The keys of the [Desktop Entry] group. */
export function desktopEntry(path) {
  const keys = {};
  let group = "";
  for (const line of readFileSync(path, "utf8").split("\n")) {
    const header = /^\[(.+)\]$/.exec(line);
    if (header) group = header[1];
    const pair = /^([A-Za-z0-9-]+)=(.*)$/.exec(line);
    if (group === "Desktop Entry" && pair) keys[pair[1]] = pair[2];
  }
  return keys;
}

async function run(command, args) {
  try {
    const { stdout, stderr } = await exec(command, args);
    return { status: 0, output: stdout + stderr };
  } catch (error) {
    return { status: error.code, output: `${error.stdout ?? ""}${error.stderr ?? ""}` };
  }
}

// Where each bundle icon lands in the hicolor theme, with its size in pixels.
const HICOLOR = [
  ["32x32/apps", 32],
  ["128x128/apps", 128],
  ["128x128@2/apps", 256],
  ["512x512/apps", 512],
];

/** The program an entry's Exec value runs: its first argument, quoted or not, unescaped. */
export function execProgram(exec) {
  // The key file's escapes first, then the argument's quoting.
  const value = exec.replace(/\\([\\snrt])/g, (_, c) => ({ s: " ", n: "\n", r: "\r", t: "\t" })[c] ?? c);
  if (!value.startsWith('"')) return value.split(" ")[0];
  const quoted = /^"((?:[^"\\]|\\.)*)"/.exec(value);
  assert.ok(quoted, `a closed quoted argument: ${exec}`);
  return quoted[1].replace(/\\(.)/g, "$1");
}

/**
 * Asserts everything a desktop needs of the tree under `prefix` (holding bin/ and share/);
 * `installedAt` is where that tree is meant to live (an unpacked package's /usr).
 */
export async function checkInstalledTree(prefix, { installedAt = prefix } = {}) {
  const config = appConfig();
  const id = config.identifier;
  const executable = join(prefix, "bin", config.package.short_name);
  accessSync(executable, constants.X_OK);

  const entryPath = join(prefix, "share/applications", `${id}.desktop`);
  const validated = await run("desktop-file-validate", [entryPath]);
  assert.deepEqual(validated, { status: 0, output: "" }, "desktop-file-validate has nothing to say");
  const entry = desktopEntry(entryPath);
  assert.equal(entry.Name, config.product_name);
  assert.equal(execProgram(entry.Exec), join(installedAt, "bin", config.package.short_name),
    `Exec names the installed executable by its path: ${entry.Exec}`);
  assert.equal(entry.Icon, id);
  assert.equal(entry.StartupWMClass, id, "the window's WM class is the application id");
  assert.equal(entry.StartupNotify, "true");
  assert.match(entry.Categories, /^Office;/);

  for (const [folder, size] of HICOLOR) {
    assert.deepEqual(pngSize(join(prefix, "share/icons/hicolor", folder, `${id}.png`)), [size, size], folder);
  }
  const svg = readFileSync(join(prefix, "share/icons/hicolor/scalable/apps", `${id}.svg`), "utf8");
  assert.match(svg, /^<svg /);

  const metainfoPath = join(prefix, "share/metainfo", `${id}.metainfo.xml`);
  const appstream = await run("appstreamcli", ["validate", "--no-net", metainfoPath]);
  assert.equal(appstream.status, 0, `appstreamcli validate:\n${appstream.output}`);
  const metainfo = readFileSync(metainfoPath, "utf8");
  assert.match(metainfo, new RegExp(`<id>${id.replaceAll(".", "\\.")}</id>`));
  assert.match(metainfo, new RegExp(`<launchable type="desktop-id">${id.replaceAll(".", "\\.")}\\.desktop</launchable>`));
  assert.match(metainfo, new RegExp(`<release version="${config.version}" date="${config.package.release_date}"/>`));
  assert.match(metainfo, new RegExp(`<binary>${config.package.short_name}</binary>`));
  return { executable, entry, entryPath };
}
