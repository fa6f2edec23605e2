// What differs between the owners, assignees and sources pages: texts, ids and type options.
import type { TypeOption } from "@/lib/reference-types";

export interface TypedRecord {
  id: number;
  name: string;
  type: string | null;
}

export interface TypedProps {
  name: string;
  type?: string | null;
  logo?: string | null;
}

export interface TypedListClient<R extends TypedRecord> {
  list: (databaseId: number) => Promise<R[]>;
  create: (databaseId: number, props: TypedProps) => Promise<unknown>;
  update: (id: number, props: TypedProps) => Promise<unknown>;
  destroy: (id: number) => Promise<unknown>;
}

export interface TypedListTexts<R extends TypedRecord> {
  /** "owner": ids are "create-owner-form", "edit-owner-name" and so on. */
  noun: string;
  namePlaceholder: string;
  typeOptions: readonly TypeOption<string>[];
  createDescription: string;
  enterName: string;
  chooseToUpdate: string;
  chooseToDelete: string;
  deleteDescription: (record: R) => string;
}

/** What a write sends for the chosen type: left out on create when none, null on update. */
export function typeForCreate(type: string): { type?: string } {
  return type === "" ? {} : { type };
}
export function typeForUpdate(type: string): { type: string | null } {
  return { type: type === "" ? null : type };
}

/**
 * The type select's options: a stored value outside the list is offered too, labelled with
 * itself, so that saving another field keeps it.
 */
export function typeOptionsWith(options: readonly TypeOption<string>[], stored: string | null): TypeOption<string>[] {
  if (stored === null || stored === "" || options.some((option) => option.value === stored)) return [...options];
  return [...options, { value: stored, label: stored }];
}
