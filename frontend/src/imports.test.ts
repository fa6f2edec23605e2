// @vitest-environment node
// The web UI's modules read in one direction: the service's client and its transports at the
// bottom, the kit and the shared hooks above them, the screens and the app's routes at the top.
// An import circle (type imports included) means two of them know each other.
import fs from "node:fs";
import path from "node:path";
import { parseAst } from "rolldown/parseAst";
import { importCircles } from "../../test-support/import-circles.mjs";

const SRC = path.resolve(import.meta.dirname);
const MODULE = /\.tsx?$/;

/** The module of src/ a specifier names, or null for what is not a module of src/ (a picture). */
function resolve(from: string, specifier: string): string | null {
  const target = specifier.startsWith("@/") ? path.join(SRC, specifier.slice(2)) : path.resolve(path.dirname(from), specifier);
  for (const candidate of [target, `${target}.ts`, `${target}.tsx`, path.join(target, "index.ts"), path.join(target, "index.tsx")]) {
    if (MODULE.test(candidate) && fs.existsSync(candidate) && fs.statSync(candidate).isFile()) return path.relative(SRC, candidate);
  }
  if (fs.existsSync(target) && !MODULE.test(target)) return null;
  throw new Error(`${path.relative(SRC, from)} imports ${specifier}, which is not there`);
}

/** The specifiers a module imports: static, type-only, re-exported and dynamic. */
function specifiers(text: string, lang: "ts" | "tsx"): string[] {
  const found: string[] = [];
  const walk = (node: unknown) => {
    if (Array.isArray(node)) return node.forEach(walk);
    if (typeof node !== "object" || node === null) return;
    const { type, source } = node as { type?: string; source?: { type?: string; value?: unknown } };
    const named = type === "ImportDeclaration" || type === "ExportNamedDeclaration" || type === "ExportAllDeclaration" || type === "ImportExpression";
    if (named && source?.type === "Literal" && typeof source.value === "string") found.push(source.value);
    Object.values(node).forEach(walk);
  };
  walk(parseAst(text, { lang }));
  return found;
}

/** Every module of src/ but the tests and their helpers, with the modules of src/ it imports. */
function importGraph(): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  const files = (fs.readdirSync(SRC, { recursive: true }) as string[]).filter(
    (file) => MODULE.test(file) && !file.endsWith(".d.ts") && !/\.test\.tsx?$/.test(file) && !file.startsWith(`test${path.sep}`),
  );
  for (const file of files) {
    const full = path.join(SRC, file);
    const imports = specifiers(fs.readFileSync(full, "utf8"), file.endsWith(".tsx") ? "tsx" : "ts")
      .filter((name) => name.startsWith(".") || name.startsWith("@/"))
      .map((name) => resolve(full, name))
      .filter((name): name is string => name !== null);
    graph.set(file, imports);
  }
  return graph;
}

it("reads every kind of import, type-only and dynamic ones included", () => {
  const sample = `import type { A } from "./a";\nexport { B } from "./b";\nexport * from "./c";\nconst d = () => import("./d");\n<i title="./e" />;`;
  expect(specifiers(sample, "tsx")).toStrictEqual(["./a", "./b", "./c", "./d"]);
});

it("the web UI's modules import each other in one direction only", () => {
  const graph = importGraph();
  expect(graph.size).toBeGreaterThan(200);
  expect(importCircles(graph).map((circle) => circle.join(" -> "))).toStrictEqual([]);
});
