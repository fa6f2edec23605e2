import type { WarrantyProps } from "@/api/item-records";
import type { EntityRef, Item } from "@/api/records";
import { refOf, trimmedOrNull } from "./refs";
import { recordIdOf, type EditorRow, type RowPlan, type RowProgress } from "./row-requests";

export interface WarrantyRow extends EditorRow {
  warrantyType: EntityRef;
  expiresOn: string;
  cost: string;
  notes: string;
}

export function warrantyRowsOf(item: Item): WarrantyRow[] {
  return item.warranties.map((warranty, index) => ({
    id: index + 1,
    persistedId: warranty.id,
    warrantyType: refOf(warranty.warranty_type),
    expiresOn: warranty.expires_on,
    cost: warranty.cost === null ? "" : String(warranty.cost),
    notes: warranty.notes ?? "",
  }));
}

export const emptyWarrantyRow = (id: number): WarrantyRow => ({ id, warrantyType: null, expiresOn: "", cost: "", notes: "" });

/** The rows on screen: every row but the removed ones. */
export const shownRows = <R extends EditorRow>(rows: R[]) => rows.filter((row) => !row.remove);

/** Checks every row, then plans one request per row; throws before anything is sent. */
export function warrantyPlans(rows: WarrantyRow[], progress: RowProgress): RowPlan<WarrantyProps>[] {
  const plans: RowPlan<WarrantyProps>[] = [];
  for (const row of rows) {
    const recordId = recordIdOf(row, progress);
    if (row.remove) {
      if (recordId !== undefined) plans.push({ kind: "delete", rowId: row.id, recordId });
      continue;
    }
    if (row.warrantyType === null) throw new Error("Choose a warranty type.");
    const cost = trimmedOrNull(row.cost);
    const notes = trimmedOrNull(row.notes);
    if (recordId !== undefined) {
      plans.push({ kind: "update", rowId: row.id, recordId, body: { warranty_type: row.warrantyType, expires_on: row.expiresOn, cost, notes } });
    } else {
      const body: WarrantyProps = { warranty_type: row.warrantyType, expires_on: row.expiresOn };
      if (cost !== null) body.cost = cost;
      if (notes !== null) body.notes = notes;
      plans.push({ kind: "create", rowId: row.id, body });
    }
  }
  return plans;
}
