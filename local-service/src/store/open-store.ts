// Opening the data folder: its database, filled by the seed when new, or once from the snapshot an
// older version left there.
import fs from "node:fs";
import path from "node:path";
import { ARCHIVES_FOLDER, checkWritable, removeUnfinishedWrites, UPLOADS_FOLDER } from "./file-write.ts";
import { importSnapshot, readSnapshot, SNAPSHOT_FILE, type Snapshot } from "./snapshot-import.ts";
import { Store } from "./store.ts";

export const DATABASE_FILE = "trovena.sqlite3";

/** Fills a new, empty store (a seed). Runs inside the store's first transaction. */
export type Seeder = (store: Store) => void;

/**
 * Opens the store of `dataDir` (in memory when null). A new store is filled by `seed`, or from an
 * older `state.json` snapshot of the folder if there is one (once: the snapshot is then renamed to
 * `state.json.imported`). `fresh` starts over from the seed. A snapshot that cannot be read is an
 * error and is left untouched.
 */
export function openStore(dataDir: string | null, seed: Seeder, fresh = false): Store {
  if (dataDir === null) {
    const store = Store.connect(":memory:", null);
    initialise(store, seed, null);
    return store;
  }
  fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  checkWritable(dataDir);
  removeStaleTemporaries(dataDir);
  for (const folder of [UPLOADS_FOLDER, ARCHIVES_FOLDER]) removeUnfinishedWrites(path.join(dataDir, folder));
  const file = path.join(dataDir, DATABASE_FILE);
  if (fresh) for (const suffix of ["", "-wal", "-shm"]) fs.rmSync(file + suffix, { force: true });
  const snapshotFile = path.join(dataDir, SNAPSHOT_FILE);
  // Read before the database exists, so an unreadable snapshot leaves the folder as it was.
  const snapshot = !fresh && !fs.existsSync(file) && fs.existsSync(snapshotFile) ? readSnapshot(snapshotFile) : null;
  const store = Store.connect(file, dataDir);
  try {
    initialise(store, seed, snapshot ? { file: snapshotFile, state: snapshot } : null);
  } catch (error) {
    store.close();
    throw error;
  }
  return store;
}

function initialise(store: Store, seed: Seeder, snapshot: { file: string; state: Snapshot } | null): void {
  if (store.meta("initialised") === 1) return;
  store.transaction(() => {
    if (snapshot) {
      try {
        importSnapshot(store, snapshot.state);
      } catch (error) {
        throw new Error(`cannot import the snapshot ${snapshot.file}: ${(error as Error).message} (move it away, or start with --fresh)`);
      }
    } else {
      seed(store);
    }
    store.setMeta("initialised", 1);
  });
  if (snapshot) fs.renameSync(snapshot.file, `${snapshot.file}.imported`);
}

// Older versions wrote snapshots through `state.json.<pid>.tmp`; a killed process left them behind.
function removeStaleTemporaries(dataDir: string): void {
  for (const name of fs.readdirSync(dataDir)) {
    if (/^state\.json\.\d+\.tmp$/.test(name)) fs.rmSync(path.join(dataDir, name), { force: true });
  }
}
