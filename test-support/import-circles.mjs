// The import circles among a package's own modules, for the tests that keep its layers reading in
// one direction (the local service's and the web UI's).

/**
 * The circles of `graph` (each module with the modules it imports): each one a path of modules that
 * comes back to where it started, found once.
 */
export function importCircles(graph) {
  const found = [];
  const state = new Map();
  const trail = [];
  const visit = (file) => {
    state.set(file, "open");
    trail.push(file);
    for (const next of graph.get(file) ?? []) {
      if (state.get(next) === "open") found.push([...trail.slice(trail.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    trail.pop();
    state.set(file, "done");
  };
  for (const file of [...graph.keys()].sort()) if (!state.has(file)) visit(file);
  return found;
}
