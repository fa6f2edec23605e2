// Types of import-circles.mjs for TypeScript code.
export function importCircles(graph: ReadonlyMap<string, readonly string[]>): string[][];
