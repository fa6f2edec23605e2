// PATCH /databases/{db}/items/bulk_update {item_ids, properties}: one change for up to 50 items of
// a database. Everything is checked first; `updated_count` counts only the items that changed, and
// only those get a new `updated_at`.
import type { Context } from "../http/context.ts";
import { validationFailed } from "../http/errors.ts";
import { api } from "../http/router.ts";
import { Fields, isObject, type EntityRef } from "../http/validate.ts";
import { itemById, setItemTags } from "../store/items.ts";
import type { ItemRow, ReferenceKind } from "../store/records.ts";
import { databaseFor } from "./access.ts";
import { checkRef, resolveRef } from "./entity-refs.ts";
import { normalizeTagName, tagNameProblem } from "./item-fields.ts";

export const MAX_BULK_ITEMS = 50;

const REFERENCES: { key: string; kind: ReferenceKind; column: keyof ItemRow & `${string}_id` }[] = [
  { key: "status", kind: "statuses", column: "status_id" },
  { key: "condition", kind: "conditions", column: "condition_id" },
  { key: "location", kind: "locations", column: "location_id" },
  { key: "owner", kind: "owners", column: "owner_id" },
  { key: "assignee", kind: "assignees", column: "assignee_id" },
];

function readIds(fields: Fields): number[] {
  const list = fields.source.item_ids;
  if (!Array.isArray(list) || list.length === 0 || list.length > MAX_BULK_ITEMS || !list.every((id) => Number.isSafeInteger(id))) {
    fields.errors.push(`Item ids must list 1 to ${MAX_BULK_ITEMS} items by id.`);
    return [];
  }
  if (new Set(list).size !== list.length) fields.errors.push("Item ids must not repeat.");
  return list as number[];
}

/** Tag names to add must be valid new names; names to remove are only looked up. */
function readNames(fields: Fields, value: unknown, label: string, checked: boolean): string[] {
  if (value === undefined) return [];
  if (!Array.isArray(value) || value.some((name) => typeof name !== "string")) {
    fields.errors.push(`${label} must be a list of tag names.`);
    return [];
  }
  const names: string[] = [];
  for (const raw of value as string[]) {
    const name = normalizeTagName(raw);
    const problem = checked ? tagNameProblem(name) : null;
    if (problem) {
      if (!fields.errors.includes(problem)) fields.errors.push(problem);
    } else if (name === "") continue;
    else if (!names.some((n) => n.toLowerCase() === name.toLowerCase())) names.push(name);
  }
  return names;
}

function bulkUpdate(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  if (!isObject(ctx.body)) throw validationFailed(["The request body must be a JSON object."]);
  const outer = new Fields(ctx.body);
  const ids = readIds(outer);
  const properties = ctx.body.properties;
  if (!isObject(properties)) outer.errors.push("Properties must be an object of changes.");
  outer.check();

  const fields = new Fields(properties as Record<string, unknown>);
  const items = ids.map((id) => {
    const item = itemById(store, id);
    if (!item || item.database_id !== database.id) fields.errors.push(`Item ${id} is not in this database.`);
    return item;
  });
  const refs = REFERENCES.flatMap((r) => {
    const ref = checkRef(store, fields, r.key, r.kind, database.id);
    return ref === undefined ? [] : [{ ...r, ref }];
  });
  let add: string[] = [];
  let remove: string[] = [];
  if (fields.has("tags")) {
    const tags = fields.source.tags;
    if (!isObject(tags)) fields.errors.push("Tags must be an object with add and remove lists.");
    else {
      add = readNames(fields, tags.add, "Tags to add", true);
      remove = readNames(fields, tags.remove, "Tags to remove", false);
      if (add.some((name) => remove.some((other) => other.toLowerCase() === name.toLowerCase()))) {
        fields.errors.push("A tag cannot be added and removed in the same bulk update.");
      }
    }
  }
  if (fields.errors.length === 0 && refs.length === 0 && add.length === 0 && remove.length === 0) fields.errors.push("Choose at least one change.");
  fields.check();

  const patch: Partial<ItemRow> = {};
  for (const r of refs) (patch as Record<string, number | null>)[r.column] = resolveRef(store, r.ref as EntityRef, r.kind, database.id, now);
  const tagsOfDatabase = store.tags.all({ database_id: database.id });
  const byName = (name: string) => tagsOfDatabase.find((tag) => tag.name.toLowerCase() === name.toLowerCase());
  const addIds = add.map((name) => {
    const existing = byName(name);
    if (existing) return existing.id;
    const tag = store.tags.insert({ id: store.nextId(), database_id: database.id, name, color: null });
    tagsOfDatabase.push(tag);
    return tag.id;
  });
  // Names that no tag has are ignored.
  const removeIds = new Set(remove.flatMap((name) => byName(name)?.id ?? []));

  let updated = 0;
  for (const item of items) {
    if (!item) continue;
    const changedRefs = Object.entries(patch).filter(([column, value]) => item[column as keyof ItemRow] !== value);
    const tagIds = [...item.tag_ids.filter((id) => !removeIds.has(id)), ...addIds.filter((id) => !item.tag_ids.includes(id))];
    const tagsChanged = tagIds.length !== item.tag_ids.length || tagIds.some((id, i) => id !== item.tag_ids[i]);
    if (changedRefs.length === 0 && !tagsChanged) continue;
    store.items.update(item.id, { ...Object.fromEntries(changedRefs), updated_at: now });
    if (tagsChanged) setItemTags(store, item.id, tagIds);
    updated++;
  }
  return { updated_count: updated };
}

export default [api.patch("/databases/{db}/items/bulk_update", bulkUpdate)];
