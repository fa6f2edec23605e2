import type { IdentifierProps } from "@/api/item-records";
import type { EntityRef, Item } from "@/api/records";
import { refOf } from "./refs";
import { recordIdOf, type EditorRow, type RowPlan, type RowProgress } from "./row-requests";

export interface IdentifierRow extends EditorRow {
  type: EntityRef;
  value: string;
}

export function identifierRowsOf(item: Item): IdentifierRow[] {
  return item.identifiers.map((identifier, index) => ({
    id: index + 1,
    persistedId: identifier.id,
    type: refOf(identifier.identifier_type),
    value: identifier.identifier,
  }));
}

export const emptyIdentifierRow = (id: number): IdentifierRow => ({ id, type: null, value: "" });

/**
 * One request per row. A row without a type or a value is left out: a stored identifier blanked so
 * stays as it is on the service (only its remove button deletes it).
 */
export function identifierPlans(rows: IdentifierRow[], progress: RowProgress): RowPlan<IdentifierProps>[] {
  const plans: RowPlan<IdentifierProps>[] = [];
  for (const row of rows) {
    const recordId = recordIdOf(row, progress);
    if (row.remove) {
      if (recordId !== undefined) plans.push({ kind: "delete", rowId: row.id, recordId });
      continue;
    }
    const value = row.value.trim();
    if (row.type === null || value === "") continue;
    const body = { identifier_type: row.type, identifier: value };
    plans.push(recordId !== undefined ? { kind: "update", rowId: row.id, recordId, body } : { kind: "create", rowId: row.id, body });
  }
  return plans;
}
