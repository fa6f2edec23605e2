// POST /databases/{db}/items: a new item with the next item number of its database. Every member
// is checked before anything is written; one failed check refuses the whole item.
import type { Context } from "../http/context.ts";
import { validationFailed } from "../http/errors.ts";
import { created } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { Fields, isObject, unwrap } from "../http/validate.ts";
import { takeItemNumber } from "../store/databases.ts";
import { addItem } from "../store/items.ts";
import type { ItemRecord, ItemRow, ReferenceKind } from "../store/records.ts";
import { databaseFor } from "./access.ts";
import { checkRef, resolveRef } from "./entity-refs.ts";
import { itemAnswer } from "./item-answer.ts";
import { MAX_ITEM_NAME, NUMBERS_USED_UP, readPropertyValues, readTags } from "./item-fields.ts";
import { readFileList, resolveImages, tagIdsFor } from "./item-writes.ts";

const REFERENCES: { key: string; kind: ReferenceKind; column: keyof ItemRow }[] = [
  { key: "status", kind: "statuses", column: "status_id" },
  { key: "condition", kind: "conditions", column: "condition_id" },
  { key: "location", kind: "locations", column: "location_id" },
  { key: "owner", kind: "owners", column: "owner_id" },
  { key: "assignee", kind: "assignees", column: "assignee_id" },
];

function create(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const fields = new Fields(unwrap(ctx.body));
  const name = fields.string("name", "Name", { required: true, max: MAX_ITEM_NAME });
  const requested = fields.source.category;
  const categoryId = isObject(requested) && typeof requested.id === "string" ? requested.id : null;
  const category = categoryId === null ? undefined : store.categories.get(categoryId);
  if (categoryId === null) fields.errors.push("Category must name a category by id.");
  else if (!category) fields.errors.push(`Category ${categoryId} does not exist.`);
  const properties = (readPropertyValues(fields, category ? { categoryName: category.name, fields: category.fields } : null) ?? []).filter(
    (p): p is { key: string; value: string } => p.value !== null,
  );
  const notes = fields.string("notes", "Notes", { nullable: true, allowBlank: true });
  const tags = readTags(fields) ?? [];
  const refs = REFERENCES.map((r) => ({ ...r, ref: checkRef(store, fields, r.key, r.kind, database.id) }));
  const id = store.nextId();
  const shell = { id, database_id: database.id, images: [], documents: [] } as unknown as ItemRecord;
  const imageEntries = readFileList(fields, "images", "Images");
  const images = imageEntries ? resolveImages(store, shell, imageEntries, fields, now) : [];
  fields.check();

  const numbered = takeItemNumber(store, database);
  if (!numbered) throw validationFailed([NUMBERS_USED_UP]);
  const row: Record<string, unknown> = {};
  for (const r of refs) row[r.column] = r.ref === undefined ? null : resolveRef(store, r.ref, r.kind, database.id, now);
  addItem(store, {
    id,
    database_id: database.id,
    item_number: numbered.number,
    item_tag: numbered.tag,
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
