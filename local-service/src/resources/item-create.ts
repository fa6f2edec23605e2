// POST /databases/{db}/items: a new item with the next item number of its database. Every member
// is checked before anything is written; one failed check refuses the whole item.
import type { Context } from "../http/context.ts";
import { created } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { Fields, isObject, unwrap } from "../http/validate.ts";
import { formatItemTag } from "../store/databases.ts";
import { addItem } from "../store/items.ts";
import type { CategoryField, ItemRecord, ItemRow, ReferenceKind } from "../store/records.ts";
import { databaseFor } from "./access.ts";
import { checkRef, resolveRef } from "./entity-refs.ts";
import { itemAnswer } from "./item-answer.ts";
import { readFileList, readTags, resolveImages, tagIdsFor } from "./item-writes.ts";
import { isIsoDate } from "./record-fields.ts";

export const MAX_NEW_ITEM_NAME = 200;

const REFERENCES: { key: string; kind: ReferenceKind; column: keyof ItemRow }[] = [
  { key: "status", kind: "statuses", column: "status_id" },
  { key: "condition", kind: "conditions", column: "condition_id" },
  { key: "location", kind: "locations", column: "location_id" },
  { key: "owner", kind: "owners", column: "owner_id" },
  { key: "assignee", kind: "assignees", column: "assignee_id" },
];

/** The reason a value does not fit its field, or null. */
function valueProblem(field: CategoryField, value: string): string | null {
  if (field.type === "number" && !/^-?\d+(\.\d+)?$/.test(value)) return `${field.label} must be a number.`;
  if (field.type === "date" && !isIsoDate(value)) return `${field.label} must be a date (YYYY-MM-DD).`;
  if (field.type === "boolean" && value !== "true" && value !== "false") return `${field.label} must be true or false.`;
  return null;
}

function readProperties(fields: Fields, categoryFields: CategoryField[] | null, categoryName: string): { key: string; value: string }[] {
  if (!fields.has("properties")) return [];
  const list = fields.source.properties;
  if (!Array.isArray(list)) {
    fields.errors.push("Properties must be a list of key and value pairs.");
    return [];
  }
  const result: { key: string; value: string }[] = [];
  for (const entry of list) {
    const key = isObject(entry) && typeof entry.key === "string" ? entry.key : "";
    const value = isObject(entry) ? entry.value : undefined;
    if (key === "" || (value !== null && typeof value !== "string")) {
      fields.errors.push("Each property needs a key and a text value or null.");
      continue;
    }
    // Without a known category the category's own message says what is wrong.
    if (categoryFields === null) continue;
    const field = categoryFields.find((f) => f.name === key);
    if (!field) {
      fields.errors.push(`${categoryName} has no field ${key}.`);
      continue;
    }
    const text = value === null ? "" : value.trim();
    if (text === "") continue;
    const problem = valueProblem(field, text);
    if (problem) fields.errors.push(problem);
    else if (!result.some((p) => p.key === key)) result.push({ key, value: text });
  }
  return result;
}

function create(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const fields = new Fields(unwrap(ctx.body));
  const name = fields.string("name", "Name", { required: true, max: MAX_NEW_ITEM_NAME });
  const requested = fields.source.category;
  const categoryId = isObject(requested) && typeof requested.id === "string" ? requested.id : null;
  const category = categoryId === null ? undefined : store.categories.get(categoryId);
  if (categoryId === null) fields.errors.push("Category must name a category by id.");
  else if (!category) fields.errors.push(`Category ${categoryId} does not exist.`);
  const properties = readProperties(fields, category ? category.fields : null, category?.name ?? "");
  const notes = fields.string("notes", "Notes", { nullable: true, allowBlank: true });
  const tags = readTags(fields) ?? [];
  const refs = REFERENCES.map((r) => ({ ...r, ref: checkRef(store, fields, r.key, r.kind, database.id) }));
  const id = store.nextId();
  const shell = { id, database_id: database.id, images: [], documents: [] } as unknown as ItemRecord;
  const imageEntries = readFileList(fields, "images", "Images");
  const images = imageEntries ? resolveImages(store, shell, imageEntries, fields, now) : [];
  fields.check();

  const number = database.next_item_number;
  store.databases.update(database.id, { next_item_number: number + 1 });
  const row: Record<string, unknown> = {};
  for (const r of refs) row[r.column] = r.ref === undefined ? null : resolveRef(store, r.ref, r.kind, database.id, now);
  addItem(store, {
    id,
    database_id: database.id,
    item_number: number,
    item_tag: formatItemTag(database.item_number_prefix, number, database.item_number_padding),
    name: name as string,
    sub_text: null,
    notes: notes ? notes : null,
    category_id: category!.id,
    properties,
    tag_ids: tagIdsFor(store, database.id, tags),
    status_id: null,
    condition_id: null,
    location_id: null,
    owner_id: null,
    assignee_id: null,
    ...row,
    acquisition: null,
    images,
    documents: [],
    created_at: now,
    updated_at: now,
  } as ItemRecord);
  return created(itemAnswer(ctx, id));
}

export default [api.post("/databases/{db}/items", create)];
