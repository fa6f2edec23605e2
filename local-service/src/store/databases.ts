// Creating and removing whole databases, shared by the endpoints and the seeds.
import type { DatabaseRecord, ReferenceKind, Role } from "./records.ts";
import { addReference } from "./reference-lists.ts";
import { removeArchive } from "./export-files.ts";
import type { Store } from "./store.ts";
import { removeBytes } from "./uploads.ts";

/** The entries every new database starts with; the first of a list with a default flag is the default. */
const STARTER_LISTS: Partial<Record<ReferenceKind, { names: string[]; default?: string }>> = {
  statuses: { names: ["Active", "Stored", "Loaned", "Broken", "Sold"], default: "Active" },
  conditions: { names: ["New", "Like new", "Good", "Fair", "Poor"], default: "Good" },
  acquisition_types: { names: ["Purchase", "Gift", "Trade", "Inheritance"] },
  warranty_types: { names: ["Manufacturer", "Extended"] },
  identifier_types: { names: ["Barcode", "ISBN", "Serial number"] },
};

export function addDatabase(
  store: Store,
  fields: { name: string; owner_id: number; item_number_prefix?: string; item_number_padding?: number },
  now: number,
): DatabaseRecord {
  const database = store.databases.insert({
    id: store.nextId(),
    name: fields.name,
    item_number_prefix: fields.item_number_prefix ?? "",
    first_item_number: 1,
    next_item_number: 1,
    item_number_padding: fields.item_number_padding ?? 4,
    created_at: now,
  });
  addMember(store, database.id, fields.owner_id, "owner", now);
  for (const [kind, starter] of Object.entries(STARTER_LISTS) as [ReferenceKind, { names: string[]; default?: string }][]) {
    for (const name of starter.names) addReference(store, kind, database.id, { name, default: name === starter.default }, now);
  }
  return database;
}

export function addMember(store: Store, databaseId: number, userId: number, role: Role, now: number): void {
  store.memberships.insert({ id: store.nextId(), database_id: databaseId, user_id: userId, role, created_at: now });
}

/** Files a removed database leaves behind, removed once its deletion has committed. */
export interface DatabaseLeftovers {
  uploads: string[];
  archives: string[];
}

/**
 * Removes the database; its members, invitations, lists, tags, items, uploads and exports go with it
 * (foreign keys cascade). Answers the stored files to remove with `removeLeftovers`.
 */
export function removeDatabase(store: Store, databaseId: number): DatabaseLeftovers {
  const uploads = store.uploads.all({ database_id: databaseId }).map((upload) => upload.stored_name);
  const archives = store.exports.all({ database_id: databaseId }).flatMap((row) => (row.stored_name ? [row.stored_name] : []));
  store.databases.delete(databaseId);
  return { uploads, archives };
}

/** Removes the files of a committed deletion; a file whose row came back (a rollback) stays. */
export function removeLeftovers(store: Store, leftovers: DatabaseLeftovers): void {
  for (const name of leftovers.uploads) if (!store.uploads.find({ stored_name: name })) removeBytes(store, name);
  for (const name of leftovers.archives) if (!store.exports.find({ stored_name: name })) removeArchive(store, name);
}

/** The tag of an item: the prefix and the number padded with zeros to the database's digits. */
export function formatItemTag(prefix: string, number: number, padding: number): string {
  return prefix + String(Math.max(0, number)).padStart(Math.min(20, Math.max(1, padding)), "0");
}

/** The highest first and next item number: far inside the integers a number keeps exactly. */
export const MAX_ITEM_NUMBER = 999_999_999_999_999;

/**
 * The number and tag of the database's next item, counting past numbers whose tag an item already
 * has (after a renumbering), and moves the database's next number past it; null when the numbers
 * are used up.
 */
export function takeItemNumber(store: Store, database: DatabaseRecord): { number: number; tag: string } | null {
  const taken = store.items.statement("SELECT 1 FROM items WHERE database_id = ? AND item_tag = ?");
  let number = database.next_item_number;
  let tag = formatItemTag(database.item_number_prefix, number, database.item_number_padding);
  while (taken.get(database.id, tag) !== undefined) {
    number++;
    tag = formatItemTag(database.item_number_prefix, number, database.item_number_padding);
  }
  if (number > MAX_ITEM_NUMBER) return null;
  database.next_item_number = number + 1;
  store.databases.update(database.id, { next_item_number: number + 1 });
  return { number, tag };
}
