// A data folder for the local service: seeded, then filled by a benchmark through the store's own
// functions, and closed again before the service (harness.mjs `startService` with `data`) starts on it.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { openStore } from "../local-service/src/store/open-store.ts";
import { seedStore, type SeedName } from "../local-service/src/store/seeds.ts";
import type { Store } from "../local-service/src/store/store.ts";

export interface DataFolder<T> {
  folder: string;
  /** What `fill` answered. */
  filled: T;
  remove(): void;
}

/** `fill` runs in one transaction after the seed; its answer is kept in `filled`. */
export function seededDataFolder<T>(seed: SeedName, fill: (store: Store) => T): DataFolder<T> {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "trovena-bench-data-"));
  const store = openStore(folder, (empty) => seedStore(empty, seed, Math.floor(Date.now() / 1000)));
  try {
    const filled = store.transaction(() => fill(store));
    return { folder, filled, remove: () => fs.rmSync(folder, { recursive: true, force: true }) };
  } finally {
    store.close();
  }
}
