// localStorage that may be missing, disabled or throwing: reads give null, writes are skipped.

export function localStorageOrNull(): Storage | null {
  try {
    return typeof window === "undefined" ? null : (window.localStorage ?? null);
  } catch {
    return null;
  }
}
