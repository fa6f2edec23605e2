// The ten per-database reference lists: what sets each apart (type values, default flag, logo, the
// count it carries), and the operations that items and seeds share with the list endpoints.
import type { ReferenceKind, ReferenceRecord } from "./records.ts";
import type { Store } from "./store.ts";

export const OWNER_TYPES = ["self", "partner", "child", "parent", "employer", "joint_ownership"] as const;
export const SOURCE_TYPES = ["retail_store", "ecommerce_store", "family", "friend"] as const;
export const ASSIGNEE_TYPES = ["person", "room", "role", "other"] as const;

export interface ListKind {
  kind: ReferenceKind;
  singular: string;
  /** Capitalised singular for messages ("Location not found."). */
  label: string;
  hasDefault: boolean;
  types: readonly string[] | null;
  logo: boolean;
  /** The count member of the list answer, and the table and column whose rows point at an entry. */
  count: { member: string; table: string; column: string } | null;
}

const itemsWith = (column: string) => ({ member: "items_count", table: "items", column });

export const LIST_KINDS: Record<ReferenceKind, ListKind> = {
  locations: { kind: "locations", singular: "location", label: "Location", hasDefault: true, types: null, logo: false, count: itemsWith("location_id") },
  conditions: { kind: "conditions", singular: "condition", label: "Condition", hasDefault: true, types: null, logo: false, count: itemsWith("condition_id") },
  statuses: { kind: "statuses", singular: "status", label: "Status", hasDefault: true, types: null, logo: false, count: itemsWith("status_id") },
  owners: { kind: "owners", singular: "owner", label: "Owner", hasDefault: true, types: OWNER_TYPES, logo: false, count: itemsWith("owner_id") },
  assignees: { kind: "assignees", singular: "assignee", label: "Assignee", hasDefault: false, types: ASSIGNEE_TYPES, logo: false, count: itemsWith("assignee_id") },
  sources: {
    kind: "sources",
    singular: "source",
    label: "Source",
    hasDefault: false,
    types: SOURCE_TYPES,
    logo: true,
    count: { member: "acquisitions_count", table: "acquisitions", column: "source_id" },
  },
  borrowers: { kind: "borrowers", singular: "borrower", label: "Borrower", hasDefault: false, types: null, logo: false, count: null },
  acquisition_types: {
    kind: "acquisition_types",
    singular: "acquisition_type",
    label: "Acquisition type",
    hasDefault: false,
    types: null,
    logo: false,
    count: { member: "acquisitions_count", table: "acquisitions", column: "acquisition_type_id" },
  },
  warranty_types: {
    kind: "warranty_types",
    singular: "warranty_type",
    label: "Warranty type",
    hasDefault: false,
    types: null,
    logo: false,
    count: { member: "warranties_count", table: "warranties", column: "warranty_type_id" },
  },
  identifier_types: {
    kind: "identifier_types",
    singular: "identifier_type",
    label: "Identifier type",
    hasDefault: false,
    types: null,
    logo: false,
    count: { member: "identifiers_count", table: "identifiers", column: "identifier_type_id" },
  },
};

const byName = (a: ReferenceRecord, b: ReferenceRecord) => a.name.localeCompare(b.name, "en", { sensitivity: "base" }) || a.id - b.id;

/** The list in the service's order: by name, case-insensitively, then by id. */
export function listOf(store: Store, kind: ReferenceKind, databaseId: number): ReferenceRecord[] {
  return store.references.all({ database_id: databaseId, kind }).sort(byName);
}

export function findByName(store: Store, kind: ReferenceKind, databaseId: number, name: string): ReferenceRecord | undefined {
  const wanted = name.trim().toLocaleLowerCase("en");
  return store.references.all({ database_id: databaseId, kind }).find((r) => r.name.toLocaleLowerCase("en") === wanted);
}

/** The entry with this id if it belongs to the list `kind`. */
export function referenceOf(store: Store, kind: ReferenceKind, id: number | null): ReferenceRecord | undefined {
  if (id === null) return undefined;
  const record = store.references.get(id);
  return record && record.kind === kind ? record : undefined;
}

export function countOf(store: Store, kind: ListKind, record: ReferenceRecord): number {
  if (!kind.count) return 0;
  const { table, column } = kind.count;
  return (store.references.statement(`SELECT count(*) AS n FROM "${table}" WHERE "${column}" = ?`).get(record.id) as { n: number }).n;
}

/** A stored logo address: one on this service is kept without its origin. */
export function logoUrl(origin: string, stored: string | null): string | null {
  return stored !== null && stored.startsWith("/") ? `${origin}${stored}` : stored;
}

export function referenceView(store: Store, kind: ListKind, record: ReferenceRecord, origin: string): Record<string, unknown> {
  const view: Record<string, unknown> = { id: record.id, name: record.name };
  if (kind.types) view.type = record.type;
  if (kind.logo) view.logo_url = logoUrl(origin, record.logo_url);
  if (kind.hasDefault) view.default = record.default;
  if (kind.count) view[kind.count.member] = countOf(store, kind, record);
  return view;
}

export function addReference(
  store: Store,
  kind: ReferenceKind,
  databaseId: number,
  fields: { name: string; type?: string | null; logo_url?: string | null; default?: boolean },
  now: number,
): ReferenceRecord {
  return store.references.insert({
    id: store.nextId(),
    database_id: databaseId,
    kind,
    name: fields.name,
    type: fields.type ?? null,
    logo_url: fields.logo_url ?? null,
    default: fields.default ?? false,
    created_at: now,
  });
}
