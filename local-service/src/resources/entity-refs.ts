// How a write names a related record: {id} of an entry of this database's list, {name} to find or
// create one by that name, or null to clear the relation.
import type { EntityRef, Fields } from "../http/validate.ts";
import type { ReferenceKind } from "../store/records.ts";
import { addReference, findByName, LIST_KINDS, referenceOf } from "../store/reference-lists.ts";
import type { Store } from "../store/store.ts";

/** Checks a reference without writing; the entry's id, null, or undefined (absent or refused). */
export function checkRef(store: Store, fields: Fields, key: string, kind: ReferenceKind, databaseId: number): EntityRef | undefined {
  const label = LIST_KINDS[kind].label;
  const ref = fields.entityRef(key, label);
  if (ref && "id" in ref) {
    const record = referenceOf(store, kind, ref.id);
    if (!record || record.database_id !== databaseId) {
      fields.errors.push(`${label} ${ref.id} does not exist.`);
      return undefined;
    }
  }
  return ref;
}

/** The entry a checked reference stands for, created by name when there is none of that name yet. */
export function resolveRef(store: Store, ref: EntityRef, kind: ReferenceKind, databaseId: number, now: number): number | null {
  if (ref === null) return null;
  if ("id" in ref) return ref.id;
  return (findByName(store, kind, databaseId, ref.name) ?? addReference(store, kind, databaseId, { name: ref.name }, now)).id;
}
