// The state lives in memory; after every successful write request the server saves it as one JSON
// snapshot, written to a temporary file in the same folder and renamed over the old one, so a crash
// leaves either the old or the new snapshot, never a torn one.
import fs from "node:fs";
import path from "node:path";
import { emptyState, STATE_VERSION, type State } from "./records.ts";

export const SNAPSHOT_FILE = "state.json";

export class Store {
  state: State;
  /** The snapshot's path; null keeps the state in memory only. */
  readonly file: string | null;

  private constructor(file: string | null, state: State) {
    this.file = file;
    this.state = state;
  }

  /**
   * Loads the snapshot of `dataDir`, or seeds a new state when there is none (or `fresh` is set).
   * A snapshot that cannot be read is an error and is left untouched.
   */
  static open(dataDir: string | null, seed: () => State, fresh = false): Store {
    if (dataDir === null) return new Store(null, seed());
    fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
    const file = path.join(dataDir, SNAPSHOT_FILE);
    if (!fresh && fs.existsSync(file)) return new Store(file, readSnapshot(file));
    const store = new Store(file, seed());
    store.save();
    return store;
  }

  nextId(): number {
    return this.state.next_id++;
  }

  replace(state: State): void {
    this.state = state;
    this.save();
  }

  save(): void {
    if (this.file === null) return;
    const temporary = `${this.file}.${process.pid}.tmp`;
    const fd = fs.openSync(temporary, "w", 0o600);
    try {
      fs.writeSync(fd, JSON.stringify(this.state, null, 2) + "\n");
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    fs.renameSync(temporary, this.file);
    syncFolder(path.dirname(this.file));
  }
}

function readSnapshot(file: string): State {
  let parsed: unknown;
  try {
    parsed = JSON.parse(fs.readFileSync(file, "utf8"));
  } catch (error) {
    throw new Error(`cannot read the snapshot ${file}: ${(error as Error).message} (move it away, or start with --fresh)`);
  }
  if (typeof parsed !== "object" || parsed === null || (parsed as { version?: unknown }).version !== STATE_VERSION) {
    throw new Error(`the snapshot ${file} is not a version ${STATE_VERSION} snapshot (move it away, or start with --fresh)`);
  }
  // Collections added since the snapshot was written start empty.
  const empty = emptyState();
  const loaded = parsed as Partial<State>;
  return { ...empty, ...loaded, reference_lists: { ...empty.reference_lists, ...loaded.reference_lists } };
}

// Makes the rename itself durable; some file systems refuse to sync a folder, which is harmless.
function syncFolder(folder: string): void {
  try {
    const fd = fs.openSync(folder, "r");
    try {
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
  } catch {
    // not supported here
  }
}
