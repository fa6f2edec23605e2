// The bulk edit drawer's choices and the change record the service receives.
import type { BulkChanges, EntityRef } from "@/api/records";
import { normalizeTagName } from "@/components/inputs/tag-names";
import { itemKeys, referenceListKeys, statsKeys, tagKeys } from "@/lib/query-keys";

export const NO_CHANGE = "__no_change__";
export const CLEAR = "__clear__";
/** The picker's "Clear" option. */
export const CLEAR_OPTION_ID = -1;

export type BulkFieldValue = typeof NO_CHANGE | typeof CLEAR | Exclude<EntityRef, null>;

export const BULK_FIELDS = ["status", "condition", "location", "owner", "assignee"] as const;
export type BulkField = (typeof BULK_FIELDS)[number];
export type BulkFieldValues = Record<BulkField, BulkFieldValue>;

export const unchangedFields = (): BulkFieldValues => ({
  status: NO_CHANGE,
  condition: NO_CHANGE,
  location: NO_CHANGE,
  owner: NO_CHANGE,
  assignee: NO_CHANGE,
});

/** Members only for what changes, in a fixed order; tags add before remove. */
export function buildBulkChanges(values: BulkFieldValues, addTags: string[], removeTags: string[]): BulkChanges {
  const changes: BulkChanges = {};
  for (const field of BULK_FIELDS) {
    const value = values[field];
    if (value !== NO_CHANGE) changes[field] = value === CLEAR ? null : value;
  }
  if (addTags.length > 0 || removeTags.length > 0) {
    changes.tags = { ...(addTags.length > 0 ? { add: addTags } : {}), ...(removeTags.length > 0 ? { remove: removeTags } : {}) };
  }
  return changes;
}

const key = (name: string) => normalizeTagName(name).toLowerCase();

/** A name in both lists, compared normalised and without regard to case. */
export function hasTagConflict(addTags: string[], removeTags: string[]): boolean {
  const added = new Set(addTags.map(key).filter((name) => name !== ""));
  return removeTags.some((name) => added.has(key(name)));
}

export function changesNothing(values: BulkFieldValues, addTags: string[], removeTags: string[]): boolean {
  return BULK_FIELDS.every((field) => values[field] === NO_CHANGE) && addTags.length === 0 && removeTags.length === 0;
}

/** What a bulk update makes stale, in the order it is refreshed. */
export function bulkInvalidations(db: number): readonly (readonly unknown[])[] {
  return [
    itemKeys.all,
    itemKeys.searchContext(db),
    tagKeys.list(db),
    statsKeys.show(db),
    referenceListKeys.list("statuses", db),
    referenceListKeys.list("conditions", db),
    referenceListKeys.list("locations", db),
    referenceListKeys.list("owners", db),
    referenceListKeys.list("assignees", db),
  ];
}

export const updatedText = (n: number) => (n === 1 ? `Updated ${n} item` : `Updated ${n} items`);
