#!/usr/bin/env node
// Runs the local service from any working folder. The TypeScript sources are bundled with esbuild
// into build/local-service/ of the repository (never into the work tree's tracked folders)
// whenever one of the files that went into the bundle is newer than it (a fraction of a second),
// and the bundle runs on plain node: starting through a TypeScript loader instead would cost more
// than a second on every start, and tests start the service often.
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const outputDir = path.join(root, "..", "build", "local-service");
const bundle = path.join(outputDir, "local-service.mjs");
// The files the bundle was made of, as esbuild reported them.
const inputsFile = `${bundle}.inputs.json`;

function mtime(file) {
  try {
    return fs.statSync(file).mtimeMs;
  } catch {
    return Infinity;
  }
}

function upToDate() {
  let inputs;
  try {
    inputs = JSON.parse(fs.readFileSync(inputsFile, "utf8"));
  } catch {
    return false;
  }
  const built = mtime(bundle);
  // This file counts too: it holds the bundle settings.
  return built !== Infinity && [...inputs, fileURLToPath(import.meta.url)].every((file) => mtime(file) <= built);
}

// The native SQLite binding loads its compiled addon at run time and the zip writer is CommonJS
// that requires Node's modules: both stay package imports, resolved from this package's
// node_modules, since the bundle lives outside it.
const require = createRequire(path.join(root, "package.json"));
const packagesFromHere = {
  name: "packages-from-here",
  setup(build) {
    build.onResolve({ filter: /^(better-sqlite3|yazl)$/ }, (args) => ({ path: pathToFileURL(require.resolve(args.path)).href, external: true }));
  },
};

if (!upToDate()) {
  const { build } = await import("esbuild");
  fs.mkdirSync(outputDir, { recursive: true });
  // Built beside the bundle and renamed over it, so two starts at once never run a torn file.
  const temporary = `${bundle}.${process.pid}.tmp`;
  const result = await build({
    entryPoints: [path.join(root, "src", "main.ts")],
    outfile: temporary,
    bundle: true,
    platform: "node",
    format: "esm",
    target: "node20",
    sourcemap: "inline",
    plugins: [packagesFromHere],
    metafile: true,
    logLevel: "warning",
  });
  const inputs = Object.keys(result.metafile.inputs).map((input) => path.resolve(input));
  fs.writeFileSync(`${inputsFile}.${process.pid}.tmp`, JSON.stringify(inputs));
  fs.renameSync(temporary, bundle);
  fs.renameSync(`${inputsFile}.${process.pid}.tmp`, inputsFile);
}
process.setSourceMapsEnabled(true);
await import(pathToFileURL(bundle).href);
