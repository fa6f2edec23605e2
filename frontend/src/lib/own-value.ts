/**
 * The value a table holds under `key` itself, never one inherited from Object.prototype: keys come
 * from addresses, the service and files, and "__proto__" or "constructor" must read as absent.
 */
export const ownValue = <T>(table: Readonly<Record<string, T>>, key: string | null | undefined): T | undefined =>
  key != null && Object.hasOwn(table, key) ? table[key] : undefined;
