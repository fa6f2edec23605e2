#!/usr/bin/env node
// Runs the local service from any working folder. The TypeScript sources are bundled with esbuild
// into dist/local-service.mjs whenever one of them is newer than the bundle (a fraction of a
// second), and the bundle runs on plain node: starting through a TypeScript loader instead would
// cost more than a second on every start, and tests start the service often.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const bundle = path.join(root, "dist", "local-service.mjs");

function newestChange(folder) {
  let newest = 0;
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const file = path.join(folder, entry.name);
    newest = Math.max(newest, entry.isDirectory() ? newestChange(file) : fs.statSync(file).mtimeMs);
  }
  return newest;
}

function bundleTime() {
  try {
    return fs.statSync(bundle).mtimeMs;
  } catch {
    return -1;
  }
}

// This file counts too: it holds the bundle settings.
const sourcesChanged = Math.max(newestChange(path.join(root, "src")), fs.statSync(fileURLToPath(import.meta.url)).mtimeMs);
if (bundleTime() < sourcesChanged) {
  const { buildSync } = await import("esbuild");
  fs.mkdirSync(path.dirname(bundle), { recursive: true });
  // Built beside the bundle and renamed over it, so two starts at once never run a torn file.
  const temporary = `${bundle}.${process.pid}.tmp`;
  buildSync({
    entryPoints: [path.join(root, "src", "main.ts")],
    outfile: temporary,
    bundle: true,
    platform: "node",
    format: "esm",
    target: "node20",
    sourcemap: "inline",
    // The native SQLite binding loads its compiled addon at run time: it stays a package import.
    // The zip writer is CommonJS that requires Node's modules; it is loaded when an export is built.
    external: ["better-sqlite3", "yazl"],
    logLevel: "warning",
  });
  fs.renameSync(temporary, bundle);
}
process.setSourceMapsEnabled(true);
await import(pathToFileURL(bundle).href);
