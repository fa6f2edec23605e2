import { ownValue } from "@/lib/own-value";
import type { Item } from "@/api/records";

export interface DetailsFields {
  name: string;
  values: Record<string, string>;
  tagNames: string[];
  notes: string;
}

export function detailsFieldsOf(item: Item): DetailsFields {
  return {
    name: item.name,
    values: Object.fromEntries(item.properties.map((p) => [p.key, p.value ?? ""])),
    tagNames: item.tags.map((tag) => tag.name),
    notes: item.notes ?? "",
  };
}

const trimmedOrNull = (text: string) => (text.trim() === "" ? null : text.trim());

/** One property per field of the category, in field order; blank ones clear their value. */
export function detailsBody(item: Pick<Item, "category">, fields: DetailsFields) {
  return {
    name: fields.name.trim(),
    properties: (item.category?.fields ?? []).map((field) => ({
      key: field.name,
      value: trimmedOrNull(ownValue(fields.values, field.name) ?? ""),
    })),
    tags: fields.tagNames,
    notes: trimmedOrNull(fields.notes),
  };
}
