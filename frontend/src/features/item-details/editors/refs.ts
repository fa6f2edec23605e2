import type { EntityRef, NamedRef } from "@/api/records";

/** The reference an editor starts from: the record by id, or none. */
export const refOf = (record: Pick<NamedRef, "id"> | null | undefined): EntityRef =>
  record && typeof record.id === "number" ? { id: record.id } : null;

export const trimmedOrNull = (text: string) => (text.trim() === "" ? null : text.trim());

/** A picker's placeholder: "Loading..." while its list loads. */
export const pickerPlaceholder = (loading: boolean, text: string) => (loading ? "Loading..." : text);
