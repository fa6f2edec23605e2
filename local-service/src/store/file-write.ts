// Files written whole: the bytes go to a temporary file beside the target, renamed over it once
// complete. A failed write (a full disk) removes its temporary file, and the service removes any
// left by a crash when it opens its data folder.
import fs from "node:fs";
import path from "node:path";

const TEMPORARY = /\.tmp$/;

/** The folders of the data folder that hold uploaded files and export archives. */
export const UPLOADS_FOLDER = "files";
export const ARCHIVES_FOLDER = "exports";

export function writeWhole(dir: string, name: string, bytes: Buffer): void {
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const temporary = path.join(dir, `${name}.tmp`);
  try {
    fs.writeFileSync(temporary, bytes, { mode: 0o600 });
    fs.renameSync(temporary, path.join(dir, name));
  } catch (error) {
    fs.rmSync(temporary, { force: true });
    throw error;
  }
}

/** Removes the temporary files of writes that never finished. */
export function removeUnfinishedWrites(dir: string): void {
  let names: string[];
  try {
    names = fs.readdirSync(dir);
  } catch {
    return;
  }
  for (const name of names) if (TEMPORARY.test(name)) fs.rmSync(path.join(dir, name), { force: true });
}

/**
 * Fails unless a file can be made in the folder: a read-only folder would otherwise only show at
 * the first write, after the service has said it is ready.
 */
export function checkWritable(dir: string): void {
  const probe = path.join(dir, `.write-check-${process.pid}.tmp`);
  try {
    fs.writeFileSync(probe, "");
  } catch (error) {
    throw new Error(`cannot write to the data folder ${dir}: ${(error as Error).message}`);
  }
  fs.rmSync(probe, { force: true });
}
