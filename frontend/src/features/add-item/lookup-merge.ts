// What a lookup's answer does to the form.
import type { Category, LookupMatch } from "@/api/records";
import { detectBarcode } from "./barcode";
import type { AddItemForm, IdentifierRow } from "./form";

export type LookupResult =
  | { kind: "match"; provider: string }
  | { kind: "miss"; movedToField: string | null }
  | { kind: "error"; message: string };

const blank = (text: string | undefined) => (text ?? "").trim() === "";

/** The form with a match merged in: only empty values are filled, typed rows are kept. */
export function mergeMatch(form: AddItemForm, match: LookupMatch, term: string, now: number): AddItemForm {
  const propertyValues = { ...form.propertyValues };
  for (const property of match.properties) {
    if (property.value !== null && blank(propertyValues[property.key])) propertyValues[property.key] = property.value;
  }
  let identifiers = form.identifiers;
  if (match.identifiers.length > 0) {
    const rows: IdentifierRow[] = match.identifiers.map((x, i) => ({ id: now + i, type: null, typeName: x.type_name, value: x.value }));
    const kept = form.identifiers.some((row) => !blank(row.value) || row.type !== null || !blank(row.typeName));
    identifiers = kept ? [...form.identifiers, ...rows] : rows;
  }
  const name = blank(form.name) || form.name === term ? match.name : form.name;
  return { ...form, propertyValues, identifiers, name };
}

/** A miss moves a recognised code into its field when the category has that field. */
export function mergeMiss(form: AddItemForm, category: Category, term: string): { form: AddItemForm; movedToField: string | null } {
  const detection = detectBarcode(term);
  const field = detection ? category.fields.find((f) => f.name === detection.fieldName) : undefined;
  if (!detection || !field) return { form, movedToField: null };
  return {
    form: {
      ...form,
      propertyValues: { ...form.propertyValues, [field.name]: detection.normalizedTerm },
      name: form.name === term ? "" : form.name,
    },
    movedToField: field.label,
  };
}

export function lookupResultText(result: LookupResult): string {
  if (result.kind === "match") return `Filled from ${result.provider.replace("_", " ")}.`;
  if (result.kind === "miss") {
    return result.movedToField === null
      ? "No online match found. Fill in the details manually."
      : `No online match found. Moved to ${result.movedToField} — fill in the rest manually.`;
  }
  return result.message;
}
