// The tables of an export beside items.csv: the items' identifiers, warranties, loans (returned
// ones too) and attached files, one row per record, each keyed by its item's tag.
import type { ItemRow } from "../store/records.ts";
import type { Store } from "../store/store.ts";
import type { Table } from "../store/table.ts";
import { csvRow } from "./items-csv.ts";

export interface AttachedFile {
  item: ItemRow;
  kind: "image" | "document";
  /** Where the bytes are in the archive; null when the record has no stored file. */
  path: string | null;
  filename: string;
  content_type: string | null;
  byte_size: number | null;
  /** Images only. */
  primary: boolean | null;
}

export interface RecordTables {
  "identifiers.csv": string;
  "warranties.csv": string;
  "loans.csv": string;
  "files.csv": string;
}

/** The records of a child table for the database's items, in the items' order, then their own. */
function recordsOf<R extends { item_id: number }>(table: Table<R>, databaseId: number): R[] {
  const rows = table
    .statement(`SELECT child.* FROM "${table.name}" AS child JOIN items ON items.id = child.item_id WHERE items.database_id = ? ORDER BY items.item_number, items.id, child.id`)
    .all(databaseId) as never[];
  return rows.map((row) => table.record(row));
}

/** `name` gives a reference entry's name by id ("" for none). */
export function recordTables(store: Store, databaseId: number, items: ItemRow[], files: AttachedFile[], name: (id: number | null) => string): RecordTables {
  const tagOf = new Map(items.map((item) => [item.id, item.item_tag]));
  const tag = (itemId: number) => tagOf.get(itemId) ?? "";

  let identifiers = csvRow(["item_tag", "identifier_type", "identifier"]);
  for (const x of recordsOf(store.identifiers, databaseId)) identifiers += csvRow([tag(x.item_id), name(x.identifier_type_id), x.identifier]);

  let warranties = csvRow(["item_tag", "warranty_type", "expires_on", "cost", "notes"]);
  for (const w of recordsOf(store.warranties, databaseId)) warranties += csvRow([tag(w.item_id), name(w.warranty_type_id), w.expires_on, w.cost, w.notes]);

  let loans = csvRow(["item_tag", "borrower", "loaned_on", "returned_on", "notes"]);
  for (const l of recordsOf(store.loans, databaseId)) loans += csvRow([tag(l.item_id), name(l.borrower_id), l.loaned_on, l.returned_on, l.notes]);

  let attached = csvRow(["item_tag", "kind", "path", "filename", "content_type", "byte_size", "primary"]);
  for (const f of files) {
    attached += csvRow([f.item.item_tag, f.kind, f.path, f.filename, f.content_type, f.byte_size, f.primary === null ? null : String(f.primary)]);
  }

  return { "identifiers.csv": identifiers, "warranties.csv": warranties, "loans.csv": loans, "files.csv": attached };
}
