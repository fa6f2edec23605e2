// The wizard's form, its checks and the request bodies built from it.
import type { AcquisitionProps } from "@/api/item-records";
import type { Category, EntityRef } from "@/api/records";

export interface IdentifierRow {
  id: number;
  type: EntityRef;
  /** The identifier type's name as a lookup gave it. */
  typeName?: string;
  value: string;
}

export interface AddItemForm {
  category: Category | null;
  name: string;
  propertyValues: Record<string, string>;
  acquisitionType: EntityRef;
  source: EntityRef;
  acquisitionDate: string;
  acquisitionCost: string;
  acquisitionReference: string;
  acquisitionNotes: string;
  manufacturerWarrantyYears: string;
  identifiers: IdentifierRow[];
  tagNames: string[];
  status: EntityRef;
  location: EntityRef;
  condition: EntityRef;
  owner: EntityRef;
  assignee: EntityRef;
  notes: string;
}

export const emptyIdentifierRow = (id: number): IdentifierRow => ({ id, type: null, value: "" });

export function initialForm(): AddItemForm {
  return {
    category: null,
    name: "",
    propertyValues: {},
    acquisitionType: null,
    source: null,
    acquisitionDate: "",
    acquisitionCost: "",
    acquisitionReference: "",
    acquisitionNotes: "",
    manufacturerWarrantyYears: "",
    identifiers: [emptyIdentifierRow(1)],
    tagNames: [],
    status: null,
    location: null,
    condition: null,
    owner: null,
    assignee: null,
    notes: "",
  };
}

const blank = (text: string | undefined) => (text ?? "").trim() === "";

export function rowHasType(row: IdentifierRow): boolean {
  return row.type !== null || !blank(row.typeName);
}

/** Some acquisition detail is set while the type or the source is missing. */
export function isAcquisitionIncomplete(form: AddItemForm): boolean {
  const anything =
    form.acquisitionDate !== "" ||
    form.acquisitionCost !== "" ||
    !blank(form.acquisitionReference) ||
    !blank(form.acquisitionNotes) ||
    form.acquisitionType !== null ||
    form.source !== null;
  return anything && (form.acquisitionType === null || form.source === null);
}

/** The first rule the form breaks, or null. */
export function validateAddItemForm(form: AddItemForm): string | null {
  if (!form.category) return "Choose a category.";
  if (blank(form.name)) return "Enter a name.";
  if (isAcquisitionIncomplete(form)) return "Choose both an acquisition type and source, or skip acquisition.";
  if (form.identifiers.some((row) => (rowHasType(row) && blank(row.value)) || (!blank(row.value) && !rowHasType(row)))) {
    return "Each identifier needs both a type and a value.";
  }
  return null;
}

/** What stops "Create item", in the order it is checked: the uploads first, then the form. */
export function createProblem(form: AddItemForm, uploads: { uploading: boolean; failed: boolean }): string | null {
  if (uploads.uploading) return "Wait for the image upload to finish before submitting.";
  if (uploads.failed) return "Fix or clear the image upload before submitting.";
  return validateAddItemForm(form);
}

/** The item itself: members only when they hold something. */
export function itemBody(form: AddItemForm, category: Category, images: { signed_id: string; primary?: true }[]): Record<string, unknown> {
  const body: Record<string, unknown> = { name: form.name.trim(), category: { id: category.id } };
  const properties = category.fields.flatMap((field) => {
    const value = (form.propertyValues[field.name] ?? "").trim();
    return value === "" ? [] : [{ key: field.name, value }];
  });
  if (properties.length > 0) body.properties = properties;
  for (const key of ["status", "condition", "location", "owner", "assignee"] as const) if (form[key] !== null) body[key] = form[key];
  if (form.tagNames.length > 0) body.tags = form.tagNames;
  if (images.length > 0) body.images = images;
  if (!blank(form.notes)) body.notes = form.notes.trim();
  return body;
}

/** The acquisition request's body, or null when the type or the source is missing. */
export function acquisitionBody(form: AddItemForm, category: Category): AcquisitionProps | null {
  if (form.acquisitionType === null || form.source === null) return null;
  const body: AcquisitionProps = { acquisition_type: form.acquisitionType, source: form.source };
  if (form.acquisitionDate !== "") body.date = form.acquisitionDate;
  if (form.acquisitionCost !== "") body.cost = form.acquisitionCost;
  if (!blank(form.acquisitionReference)) body.reference = form.acquisitionReference.trim();
  if (!blank(form.acquisitionNotes)) body.notes = form.acquisitionNotes.trim();
  const years = Number.parseInt(form.manufacturerWarrantyYears, 10);
  if (category.warranty_applicable && years > 0) body.manufacturer_warranty_years = years;
  return body;
}

/** One body per row that has a value and a type. */
export function identifierBodies(form: AddItemForm): { rowId: number; body: { identifier_type: EntityRef; identifier: string } }[] {
  return form.identifiers.flatMap((row) =>
    blank(row.value) || !rowHasType(row)
      ? []
      : [{ rowId: row.id, body: { identifier_type: row.type ?? { name: (row.typeName ?? "").trim() }, identifier: row.value.trim() } }],
  );
}
