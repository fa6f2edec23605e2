// Archive bytes of exports: files in `exports/` of the data folder, or in memory without one.
import fs from "node:fs";
import path from "node:path";
import { ARCHIVES_FOLDER, writeWhole } from "./file-write.ts";
import type { Store } from "./store.ts";

const memoryArchives = new WeakMap<Store, Map<string, Buffer>>();

export function archivesDir(store: Store): string | null {
  return store.dataDir === null ? null : path.join(store.dataDir, ARCHIVES_FOLDER);
}

export function writeArchive(store: Store, storedName: string, bytes: Buffer): void {
  const dir = archivesDir(store);
  if (dir === null) {
    let archives = memoryArchives.get(store);
    if (!archives) memoryArchives.set(store, (archives = new Map()));
    archives.set(storedName, bytes);
    return;
  }
  writeWhole(dir, storedName, bytes);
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
