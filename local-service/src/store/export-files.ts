// Archive bytes of exports: files in `exports/` of the data folder, or in memory without one.
import fs from "node:fs";
import path from "node:path";
import type { Store } from "./store.ts";

const memoryArchives = new WeakMap<Store, Map<string, Buffer>>();

function archivesDir(store: Store): string | null {
  return store.dataDir === null ? null : path.join(store.dataDir, "exports");
}

export function writeArchive(store: Store, storedName: string, bytes: Buffer): void {
  const dir = archivesDir(store);
  if (dir === null) {
    let archives = memoryArchives.get(store);
    if (!archives) memoryArchives.set(store, (archives = new Map()));
    archives.set(storedName, bytes);
    return;
  }
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const temporary = path.join(dir, `${storedName}.tmp`);
  fs.writeFileSync(temporary, bytes, { mode: 0o600 });
  fs.renameSync(temporary, path.join(dir, storedName));
}

export function readArchive(store: Store, storedName: string): Buffer | null {
  const dir = archivesDir(store);
  if (dir === null) return memoryArchives.get(store)?.get(storedName) ?? null;
  try {
    return fs.readFileSync(path.join(dir, storedName));
  } catch {
    return null;
  }
}

export function removeArchive(store: Store, storedName: string): void {
  const dir = archivesDir(store);
  if (dir === null) memoryArchives.get(store)?.delete(storedName);
  else fs.rmSync(path.join(dir, storedName), { force: true });
}
