// Gzipped sizes of the built bundle: the scripts the entry document loads (entry module and its
// preloads) and, with them, the scripts of each first screen: the sign-in page for a visitor who is
// signed out, the database list for one who is signed in, and the database shell with its dashboard
// for a returning user who lands in a database.
// Usage: npm run size [-- <dist folder>]
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

const TARGET_KIB = 150;
const dist = process.argv[2] ?? new URL("../dist", import.meta.url).pathname;
const assets = join(dist, "assets");
const html = readFileSync(join(dist, "index.html"), "utf8");
const gz = (file) => gzipSync(readFileSync(join(assets, file)), { level: 9 }).length;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

const entry = [...html.matchAll(/(?:src|href)="\/assets\/([^"]+\.js)"/g)].map((m) => m[1]);

// A module with its static imports, which the browser fetches before running it.
function withImports(file, seen = new Set()) {
  if (seen.has(file)) return seen;
  seen.add(file);
  const text = readFileSync(join(assets, file), "utf8");
  for (const match of text.matchAll(/(?:import|from)\s*"\.\/([^"]+\.js)"/g)) withImports(match[1], seen);
  return seen;
}

const total = (files) => [...files].reduce((sum, file) => sum + gz(file), 0);
const main = new Set(entry.flatMap((file) => [...withImports(file)]));
const screens = [
  ["sign-in page", ["login-page"], TARGET_KIB],
  ["database list", ["databases-page"], TARGET_KIB],
  // A returning user landing in a database: the shell and its dashboard.
  ["database shell", ["database-shell", "dashboard-page"], 160],
  // A cold load of an items address: the shell and the items route together.
  ["items page, /databases/:id/items", ["database-shell", "items-page"], null],
];
const chunkOf = (module) => {
  const chunk = readdirSync(assets).find((file) => new RegExp(`^${module}-[\\w-]+\\.js$`).test(file));
  if (!chunk) throw new Error(`no module ${module}-*.js in ${assets}`);
  return chunk;
};

for (const file of [...main].sort()) console.log(`${kib(gz(file)).padStart(10)}  ${file}`);
console.log(`main scripts (entry + preloads): ${kib(total(main))} gzipped`);
for (const [name, modules, target] of screens) {
  const own = [...new Set(modules.flatMap((module) => [...withImports(chunkOf(module))]))].filter((file) => !main.has(file)).sort();
  const size = total(main) + total(own);
  console.log(`\nfirst screen, ${name}: the main scripts and`);
  for (const file of own) console.log(`${kib(gz(file)).padStart(10)}  ${file}`);
  console.log(`first screen scripts (${name}): ${kib(size)} gzipped${target ? ` (target: under ${target} KiB)` : ""}`);
}

// The dashboard's category icon table, loaded beside its requests rather than with its scripts.
const dashboardScreen = new Set(["database-shell", "dashboard-page"].flatMap((module) => [...withImports(chunkOf(module))]));
const icons = [...withImports(chunkOf("category-icon"))].filter((file) => !main.has(file) && !dashboardScreen.has(file));
console.log(`\ndashboard's category icon table, loaded beside its requests: ${kib(total(icons))} gzipped`);

// The items route's own scripts (beyond the shell's), and what loads later: the menu code and the filter drawer.
const shell = withImports(chunkOf("database-shell"));
const itemsOwn = [...withImports(chunkOf("items-page"))].filter((file) => !main.has(file) && !shell.has(file)).sort();
console.log("\nitems route, its own scripts:");
for (const file of itemsOwn) console.log(`${kib(gz(file)).padStart(10)}  ${file}`);
console.log(`items route's own scripts: ${kib(total(itemsOwn))} gzipped (target: under 45 KiB)`);
// The kit's menus (the saved views menu here) bring the primitives' popup code on first use.
const later = (module) => [...withImports(chunkOf(module))].filter((file) => !main.has(file) && !shell.has(file) && !itemsOwn.includes(file));
const menu = later("dropdown-menu");
console.log(`menu code, loaded on first use: ${kib(total(menu))} gzipped (${menu.join(", ")})`);
const drawer = later("item-filter-drawer");
const drawerOwn = drawer.filter((file) => !menu.includes(file));
console.log(`filter drawer, loaded on first opening: ${kib(total(drawer))} gzipped, ${kib(total(drawerOwn))} of it beyond the menu code (${drawerOwn.join(", ")})`);
