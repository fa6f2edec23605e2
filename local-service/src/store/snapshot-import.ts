// The JSON snapshots older versions kept their whole state in: read once into a new database.
import fs from "node:fs";
import { CATEGORIES } from "./categories.ts";
import { addItem } from "./items.ts";
import type {
  CategoryRecord,
  DatabaseRecord,
  IdentifierRecord,
  IdentityRecord,
  ItemRecord,
  LoanRecord,
  MembershipRecord,
  PasskeyRecord,
  ReferenceKind,
  ReferenceRecord,
  SessionRecord,
  TagRecord,
  UserRecord,
  WarrantyRecord,
} from "./records.ts";
import type { Store } from "./store.ts";

export const SNAPSHOT_FILE = "state.json";
const SNAPSHOT_VERSION = 1;

type SnapshotItem = Omit<ItemRecord, "item_number" | "acquisition"> & {
  item_number?: number;
  acquisition: Omit<NonNullable<ItemRecord["acquisition"]>, "item_id"> | null;
};

export interface Snapshot {
  version: typeof SNAPSHOT_VERSION;
  next_id: number;
  users?: UserRecord[];
  sessions?: SessionRecord[];
  databases?: DatabaseRecord[];
  memberships?: MembershipRecord[];
  passkeys?: PasskeyRecord[];
  identities?: IdentityRecord[];
  reference_lists?: Partial<Record<ReferenceKind, Omit<ReferenceRecord, "kind">[]>>;
  categories?: CategoryRecord[];
  tags?: TagRecord[];
  items?: SnapshotItem[];
  warranties?: WarrantyRecord[];
  identifiers?: IdentifierRecord[];
  loans?: LoanRecord[];
}

export function readSnapshot(file: string): Snapshot {
  let parsed: unknown;
  try {
    parsed = JSON.parse(fs.readFileSync(file, "utf8"));
  } catch (error) {
    throw new Error(`cannot read the snapshot ${file}: ${(error as Error).message} (move it away, or start with --fresh)`);
  }
  if (typeof parsed !== "object" || parsed === null || (parsed as { version?: unknown }).version !== SNAPSHOT_VERSION) {
    throw new Error(`the snapshot ${file} is not a version ${SNAPSHOT_VERSION} snapshot (move it away, or start with --fresh)`);
  }
  const next = (parsed as { next_id?: unknown }).next_id;
  if (typeof next !== "number" || !Number.isInteger(next) || next < 1) {
    throw new Error(`the snapshot ${file} has no id sequence (move it away, or start with --fresh)`);
  }
  return parsed as Snapshot;
}

/** The number part of a tag such as HOME-0012: its trailing digits. */
function numberOfTag(tag: string): number {
  const digits = /([0-9]+)$/.exec(tag);
  return digits ? Number(digits[1]) : 0;
}

/** Writes every record of the snapshot into the (empty) store, in an order its foreign keys accept. */
export function importSnapshot(store: Store, snapshot: Snapshot): void {
  const categories = snapshot.categories ?? [...CATEGORIES];
  categories.forEach((category, position) => store.categories.insert({ ...category, position }));
  for (const user of snapshot.users ?? []) store.users.insert(user);
  for (const session of snapshot.sessions ?? []) store.sessions.insert(session);
  for (const passkey of snapshot.passkeys ?? []) store.passkeys.insert(passkey);
  for (const identity of snapshot.identities ?? []) store.identities.insert(identity);
  for (const database of snapshot.databases ?? []) store.databases.insert(database);
  for (const membership of snapshot.memberships ?? []) store.memberships.insert(membership);
  for (const [kind, records] of Object.entries(snapshot.reference_lists ?? {})) {
    for (const record of records ?? []) store.references.insert({ ...record, kind: kind as ReferenceKind });
  }
  for (const tag of snapshot.tags ?? []) store.tags.insert(tag);
  for (const item of snapshot.items ?? []) {
    addItem(store, {
      ...item,
      item_number: item.item_number ?? numberOfTag(item.item_tag),
      acquisition: item.acquisition ? { ...item.acquisition, item_id: item.id } : null,
    });
  }
  for (const warranty of snapshot.warranties ?? []) store.warranties.insert(warranty);
  for (const identifier of snapshot.identifiers ?? []) store.identifiers.insert(identifier);
  for (const loan of snapshot.loans ?? []) store.loans.insert(loan);
  store.setMeta("next_id", snapshot.next_id);
}
