// The service's modules form layers that read in one direction: records and the store at the
// bottom, resources above them, the server and the route list at the top. An import circle (type
// imports included) means two layers know each other.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { importCircles as circles } from "../../test-support/import-circles.mjs";

const SRC = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../src");

/** Every module of src/ with the modules of src/ it imports. */
function importGraph(): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  const files = (fs.readdirSync(SRC, { recursive: true }) as string[]).filter((file) => file.endsWith(".ts"));
  for (const file of files) {
    const { importedFiles } = ts.preProcessFile(fs.readFileSync(path.join(SRC, file), "utf8"), true, true);
    const imports = importedFiles
      .map((entry) => entry.fileName)
      .filter((name) => name.startsWith("."))
      .map((name) => path.relative(SRC, path.resolve(SRC, path.dirname(file), name)))
      // Shared modules outside src/ (the PNG encoder) import nothing of the service.
      .filter((name) => !name.startsWith(".."));
    graph.set(file, imports);
  }
  return graph;
}

test("the service's modules import each other in one direction only", () => {
  const graph = importGraph();
  assert.ok(graph.size > 50, `read ${graph.size} modules`);
  for (const [file, imports] of graph) for (const imported of imports) assert.ok(graph.has(imported), `${file} imports ${imported}, which is not there`);
  assert.deepEqual(circles(graph).map((circle) => circle.join(" -> ")), []);
});

test("the store knows nothing of the layers above it, and only main starts the server", () => {
  const graph = importGraph();
  for (const [file, imports] of graph) {
    if (file.startsWith(`store${path.sep}`)) {
      for (const imported of imports) assert.match(imported, /^(store|pdf)\//, `${file} imports ${imported}`);
    }
    if (file !== "main.ts") assert.ok(!imports.includes("service.ts"), `${file} imports the server`);
  }
});

test("the check finds a circle, type imports included", () => {
  const graph = new Map([
    ["a.ts", ["b.ts"]],
    ["b.ts", ["c.ts"]],
    ["c.ts", ["a.ts"]],
    ["d.ts", ["a.ts"]],
  ]);
  assert.deepEqual(circles(graph), [["a.ts", "b.ts", "c.ts", "a.ts"]]);
  const { importedFiles } = ts.preProcessFile('import type { A } from "./a.ts";\nexport { B } from "./b.ts";\nawait import("./c.ts");', true, true);
  assert.deepEqual(importedFiles.map((entry) => entry.fileName), ["./a.ts", "./b.ts", "./c.ts"]);
});
