// Creating and removing whole databases, shared by the endpoints and the seeds.
import type { DatabaseRecord, ReferenceKind, Role, State } from "./records.ts";
import { addReference } from "./reference-lists.ts";

/** The entries every new database starts with; the first of a list with a default flag is the default. */
const STARTER_LISTS: Partial<Record<ReferenceKind, { names: string[]; default?: string }>> = {
  statuses: { names: ["Active", "Stored", "Loaned", "Broken", "Sold"], default: "Active" },
  conditions: { names: ["New", "Like new", "Good", "Fair", "Poor"], default: "Good" },
  acquisition_types: { names: ["Purchase", "Gift", "Trade", "Inheritance"] },
  warranty_types: { names: ["Manufacturer", "Extended"] },
  identifier_types: { names: ["Barcode", "ISBN", "Serial number"] },
};

export function addDatabase(
  state: State,
  nextId: () => number,
  fields: { name: string; owner_id: number; item_number_prefix?: string; item_number_padding?: number },
  now: number,
): DatabaseRecord {
  const database: DatabaseRecord = {
    id: nextId(),
    name: fields.name,
    item_number_prefix: fields.item_number_prefix ?? "",
    first_item_number: 1,
    next_item_number: 1,
    item_number_padding: fields.item_number_padding ?? 4,
    created_at: now,
  };
  state.databases.push(database);
  addMember(state, nextId, database.id, fields.owner_id, "owner", now);
  for (const [kind, starter] of Object.entries(STARTER_LISTS) as [ReferenceKind, { names: string[]; default?: string }][]) {
    for (const name of starter.names) {
      addReference(state, nextId, kind, database.id, { name, default: name === starter.default }, now);
    }
  }
  return database;
}

export function addMember(state: State, nextId: () => number, databaseId: number, userId: number, role: Role, now: number): void {
  state.memberships.push({ id: nextId(), database_id: databaseId, user_id: userId, role, created_at: now });
}

/** Removes the database with everything that belongs to it. */
export function removeDatabase(state: State, databaseId: number): void {
  const itemIds = new Set(state.items.filter((i) => i.database_id === databaseId).map((i) => i.id));
  state.databases = state.databases.filter((d) => d.id !== databaseId);
  state.memberships = state.memberships.filter((m) => m.database_id !== databaseId);
  state.items = state.items.filter((i) => !itemIds.has(i.id));
  state.warranties = state.warranties.filter((w) => !itemIds.has(w.item_id));
  state.identifiers = state.identifiers.filter((x) => !itemIds.has(x.item_id));
  state.loans = state.loans.filter((l) => !itemIds.has(l.item_id));
  state.tags = state.tags.filter((t) => t.database_id !== databaseId);
  for (const kind of Object.keys(state.reference_lists) as ReferenceKind[]) {
    state.reference_lists[kind] = state.reference_lists[kind].filter((r) => r.database_id !== databaseId);
  }
}

/** The tag of an item: the prefix and the number padded with zeros to the database's digits. */
export function formatItemTag(prefix: string, number: number, padding: number): string {
  return prefix + String(Math.max(0, number)).padStart(Math.min(20, Math.max(1, padding)), "0");
}
