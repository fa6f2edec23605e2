import type { EntityRef } from "@/api/records";
import { EntityPicker, type EntityOption } from "@/components/inputs/entity-picker";
import { CLEAR, CLEAR_OPTION_ID, NO_CHANGE, type BulkFieldValue } from "./bulk-changes";

export interface BulkEditPickerProps {
  label: string;
  value: BulkFieldValue;
  onChange: (value: BulkFieldValue) => void;
  options: EntityOption[];
}

const CLEAR_ENTRY: EntityOption = { id: CLEAR_OPTION_ID, name: "Clear" };

export function toPickerValue(value: BulkFieldValue): EntityRef {
  if (value === NO_CHANGE) return null;
  if (value === CLEAR) return { id: CLEAR_OPTION_ID };
  return value;
}

export function fromPickerValue(value: EntityRef): BulkFieldValue {
  if (value === null) return NO_CHANGE;
  if ("id" in value && value.id === CLEAR_OPTION_ID) return CLEAR;
  return value;
}

export function BulkEditPicker({ label, value, onChange, options }: BulkEditPickerProps) {
  return (
    <EntityPicker
      label={label}
      options={[CLEAR_ENTRY, ...options]}
      value={toPickerValue(value)}
      onChange={(next) => onChange(fromPickerValue(next))}
      placeholder="No change"
    />
  );
}
