// The ten per-database reference lists: what sets each apart (type values, default flag, logo, the
// count it carries), and the operations that items and seeds share with the list endpoints.
import type { ReferenceKind, ReferenceRecord, State } from "./records.ts";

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
  /** The count member of the list answer and what it counts. */
  count: { member: string; of: (state: State, record: ReferenceRecord) => number } | null;
}

function itemsWith(field: "location_id" | "condition_id" | "status_id" | "owner_id" | "assignee_id") {
  return { member: "items_count", of: (state: State, r: ReferenceRecord) => state.items.filter((i) => i[field] === r.id).length };
}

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
    count: { member: "acquisitions_count", of: (state, r) => state.items.filter((i) => i.acquisition?.source_id === r.id).length },
  },
  borrowers: { kind: "borrowers", singular: "borrower", label: "Borrower", hasDefault: false, types: null, logo: false, count: null },
  acquisition_types: {
    kind: "acquisition_types",
    singular: "acquisition_type",
    label: "Acquisition type",
    hasDefault: false,
    types: null,
    logo: false,
    count: { member: "acquisitions_count", of: (state, r) => state.items.filter((i) => i.acquisition?.acquisition_type_id === r.id).length },
  },
  warranty_types: {
    kind: "warranty_types",
    singular: "warranty_type",
    label: "Warranty type",
    hasDefault: false,
    types: null,
    logo: false,
    count: { member: "warranties_count", of: (state, r) => state.warranties.filter((w) => w.warranty_type_id === r.id).length },
  },
  identifier_types: {
    kind: "identifier_types",
    singular: "identifier_type",
    label: "Identifier type",
    hasDefault: false,
    types: null,
    logo: false,
    count: { member: "identifiers_count", of: (state, r) => state.identifiers.filter((x) => x.identifier_type_id === r.id).length },
  },
};

/** The list in the service's order: by name, case-insensitively, then by id. */
export function listOf(state: State, kind: ReferenceKind, databaseId: number): ReferenceRecord[] {
  return state.reference_lists[kind]
    .filter((r) => r.database_id === databaseId)
    .sort((a, b) => a.name.localeCompare(b.name, "en", { sensitivity: "base" }) || a.id - b.id);
}

export function findByName(state: State, kind: ReferenceKind, databaseId: number, name: string): ReferenceRecord | undefined {
  const wanted = name.trim().toLocaleLowerCase("en");
  return state.reference_lists[kind].find((r) => r.database_id === databaseId && r.name.toLocaleLowerCase("en") === wanted);
}

export function referenceView(state: State, kind: ListKind, record: ReferenceRecord): Record<string, unknown> {
  const view: Record<string, unknown> = { id: record.id, name: record.name };
  if (kind.types) view.type = record.type;
  if (kind.logo) view.logo_url = record.logo_url;
  if (kind.hasDefault) view.default = record.default;
  if (kind.count) view[kind.count.member] = kind.count.of(state, record);
  return view;
}

export function addReference(
  state: State,
  nextId: () => number,
  kind: ReferenceKind,
  databaseId: number,
  fields: { name: string; type?: string | null; logo_url?: string | null; default?: boolean },
  now: number,
): ReferenceRecord {
  const record: ReferenceRecord = {
    id: nextId(),
    database_id: databaseId,
    name: fields.name,
    type: fields.type ?? null,
    logo_url: fields.logo_url ?? null,
    default: fields.default ?? false,
    created_at: now,
  };
  state.reference_lists[kind].push(record);
  return record;
}
