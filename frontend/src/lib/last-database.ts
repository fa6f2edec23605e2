import { localStorageOrNull } from "./storage";

const KEY_PREFIX = "trovena.last-database.";
const LEGACY_KEY_PREFIX = "trovena.last-account.";

function parseDatabaseId(value: string | null): number | null {
  if (value === null || value === "") return null;
  const id = Number(value);
  return Number.isInteger(id) && id > 0 ? id : null;
}

/** The database this user opened last in this browser, moving a legacy entry to the current key. */
export function readLastDatabase(userId: number): number | null {
  try {
    const storage = localStorageOrNull();
    if (!storage) return null;
    const key = `${KEY_PREFIX}${userId}`;
    const current = parseDatabaseId(storage.getItem(key));
    if (current !== null) return current;
    const legacyKey = `${LEGACY_KEY_PREFIX}${userId}`;
    const legacy = parseDatabaseId(storage.getItem(legacyKey));
    if (legacy !== null) {
      storage.setItem(key, String(legacy));
      storage.removeItem(legacyKey);
    }
    return legacy;
  } catch {
    return null;
  }
}

export function rememberLastDatabase(userId: number, databaseId: number): void {
  try {
    localStorageOrNull()?.setItem(`${KEY_PREFIX}${userId}`, String(databaseId));
  } catch {
    // Storage refused: nothing to remember.
  }
}

/**
 * A database some user of this browser opened last, read before the session is known: the hint that
 * a returning user will land in a database shell. Null when there is none.
 */
export function anyRememberedDatabase(): number | null {
  try {
    const storage = localStorageOrNull();
    if (!storage) return null;
    for (let index = 0; index < storage.length; index += 1) {
      const key = storage.key(index);
      if (key === null || !(key.startsWith(KEY_PREFIX) || key.startsWith(LEGACY_KEY_PREFIX))) continue;
      const id = parseDatabaseId(storage.getItem(key));
      if (id !== null) return id;
    }
    return null;
  } catch {
    return null;
  }
}
