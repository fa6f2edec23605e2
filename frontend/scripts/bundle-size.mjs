// Gzipped sizes of the built bundle: the scripts the entry document loads (entry module and its
// preloads) and, with them, the scripts of the first screen a visitor sees (the sign-in page).
// Usage: npm run size [-- <dist folder>]
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

const dist = process.argv[2] ?? new URL("../dist", import.meta.url).pathname;
const assets = join(dist, "assets");
const html = readFileSync(join(dist, "index.html"), "utf8");
const gz = (file) => gzipSync(readFileSync(join(assets, file)), { level: 9 }).length;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

const entry = [...html.matchAll(/(?:src|href)="\/assets\/([^"]+\.js)"/g)].map((m) => m[1]);

function withImports(file, seen = new Set()) {
  if (seen.has(file)) return seen;
  seen.add(file);
  const text = readFileSync(join(assets, file), "utf8");
  for (const match of text.matchAll(/(?:import|from)\s*"\.\/([^"]+\.js)"/g)) withImports(match[1], seen);
  return seen;
}

const main = new Set(entry.flatMap((file) => [...withImports(file)]));
const loginChunk = readdirSync(assets).find((file) => /^login-page-.*\.js$/.test(file));
const firstScreen = new Set([...main, ...(loginChunk ? withImports(loginChunk) : [])]);
const total = (files) => [...files].reduce((sum, file) => sum + gz(file), 0);

for (const file of [...firstScreen].sort()) console.log(`${kib(gz(file)).padStart(10)}  ${file}`);
console.log(`main scripts (entry + preloads): ${kib(total(main))} gzipped`);
console.log(`first screen scripts: ${kib(total(firstScreen))} gzipped (target: under 150 KiB)`);
