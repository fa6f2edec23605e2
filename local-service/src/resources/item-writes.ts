// Changing an item: PATCH /items/{id} (any subset of its members), POST /items/{id}/duplicate and
// DELETE /items/{id}. Everything is checked before anything is written; one failed check refuses
// the whole write.
import type { Context } from "../http/context.ts";
import { validationFailed } from "../http/errors.ts";
import { created, noContent } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { Fields, isObject, unwrap, type EntityRef } from "../http/validate.ts";
import { takeItemNumber } from "../store/databases.ts";
import { addItem, setItemTags } from "../store/items.ts";
import type { DocumentRecord, ImageRecord, ItemRecord, ItemRow, ReferenceKind } from "../store/records.ts";
import type { Store } from "../store/store.ts";
import { attachUpload } from "../store/uploads.ts";
import { itemFor } from "./access.ts";
import { checkRef, resolveRef } from "./entity-refs.ts";
import { itemAnswer } from "./item-answer.ts";
import { MAX_ITEM_NAME, NUMBERS_USED_UP, readPropertyValues, readTags } from "./item-fields.ts";

export const MAX_FILES = 30;

const REFERENCES: { key: string; kind: ReferenceKind; column: keyof ItemRow }[] = [
  { key: "status", kind: "statuses", column: "status_id" },
  { key: "condition", kind: "conditions", column: "condition_id" },
  { key: "location", kind: "locations", column: "location_id" },
  { key: "owner", kind: "owners", column: "owner_id" },
  { key: "assignee", kind: "assignees", column: "assignee_id" },
];

type FileEntry = { keep: number; primary: boolean } | { signedId: unknown; primary: boolean };

export function readFileList(fields: Fields, key: "images" | "documents", label: string): FileEntry[] | undefined {
  if (!fields.has(key)) return undefined;
  const list = fields.source[key];
  if (!Array.isArray(list)) {
    fields.errors.push(`${label} must be a list.`);
    return undefined;
  }
  if (list.length > MAX_FILES) {
    fields.errors.push(`${label} may hold at most ${MAX_FILES} files.`);
    return undefined;
  }
  const entries: FileEntry[] = [];
  for (const entry of list) {
    if (!isObject(entry)) {
      fields.errors.push(`Each entry of ${label.toLowerCase()} must be an object with id or signed_id.`);
      return undefined;
    }
    const primary = entry.primary === true;
    if (typeof entry.id === "number") entries.push({ keep: entry.id, primary });
    else entries.push({ signedId: entry.signed_id, primary });
  }
  return entries;
}

/** The kept and newly attached images, exactly one of them primary (the first when none is marked). */
export function resolveImages(store: Store, item: ItemRecord, entries: FileEntry[], fields: Fields, now: number): ImageRecord[] {
  if (entries.filter((e) => e.primary).length > 1) fields.errors.push("Only one image can be primary.");
  const images: ImageRecord[] = [];
  for (const entry of entries) {
    if ("keep" in entry) {
      const kept = item.images.find((image) => image.id === entry.keep);
      if (!kept) fields.errors.push(`Image ${entry.keep} does not belong to this item.`);
      else if (images.some((image) => image.id === kept.id)) fields.errors.push(`Image ${kept.id} is listed twice.`);
      else images.push({ ...kept, primary: entry.primary });
      continue;
    }
    const upload = attachUpload(store, item.database_id, "image", entry.signedId, now);
    if (typeof upload === "string") fields.errors.push(upload);
    else if (upload.content_type === "image/svg+xml") fields.errors.push("Item images must be JPEG, PNG, GIF, WebP, HEIC or HEIF images.");
    else images.push({ id: store.nextId(), primary: entry.primary, upload_id: upload.id, url: "", medium_url: "", thumb_url: "", filename: upload.filename });
  }
  if (images.length > 0 && !images.some((image) => image.primary)) images[0]!.primary = true;
  return images;
}

function resolveDocuments(store: Store, item: ItemRecord, entries: FileEntry[], fields: Fields, now: number): DocumentRecord[] {
  const documents: DocumentRecord[] = [];
  for (const entry of entries) {
    if ("keep" in entry) {
      const kept = item.documents.find((document) => document.id === entry.keep);
      if (!kept) fields.errors.push(`Document ${entry.keep} does not belong to this item.`);
      else if (documents.some((document) => document.id === kept.id)) fields.errors.push(`Document ${kept.id} is listed twice.`);
      else documents.push(kept);
      continue;
    }
    const upload = attachUpload(store, item.database_id, "document", entry.signedId, now);
    if (typeof upload === "string") fields.errors.push(upload);
    else {
      documents.push({ id: store.nextId(), upload_id: upload.id, filename: upload.filename, content_type: upload.content_type, byte_size: upload.byte_size, url: "" });
    }
  }
  return documents;
}

export function tagIdsFor(store: Store, databaseId: number, names: string[]): number[] {
  return names.map((name) => {
    const existing = store.tags.all({ database_id: databaseId }).find((tag) => tag.name.toLowerCase() === name.toLowerCase());
    return (existing ?? store.tags.insert({ id: store.nextId(), database_id: databaseId, name, color: null })).id;
  });
}

function update(ctx: Context) {
  const { item } = itemFor(ctx, ctx.int("id"));
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const fields = new Fields(unwrap(ctx.body));
  const name = fields.string("name", "Name", { max: MAX_ITEM_NAME });
  const notes = fields.string("notes", "Notes", { nullable: true, allowBlank: true });
  const category = item.category_id === null ? undefined : store.categories.get(item.category_id);
  const properties = readPropertyValues(fields, { categoryName: category?.name ?? "An item without a category", fields: category?.fields ?? [] });
  const tags = readTags(fields);
  const refs = REFERENCES.map((r) => ({ ...r, ref: checkRef(store, fields, r.key, r.kind, item.database_id) }));
  const imageEntries = readFileList(fields, "images", "Images");
  const documentEntries = readFileList(fields, "documents", "Documents");
  const images = imageEntries && resolveImages(store, item, imageEntries, fields, now);
  const documents = documentEntries && resolveDocuments(store, item, documentEntries, fields, now);
  // Nothing is written before every member has been checked; attaching above rolls back with the refusal.
  fields.check();

  const patch: Partial<ItemRow> = { updated_at: now };
  if (name !== undefined && name !== null) patch.name = name;
  if (notes !== undefined) patch.notes = notes === null || notes === "" ? null : notes;
  if (properties) {
    const merged = new Map(item.properties.map((p) => [p.key, p.value]));
    for (const p of properties) {
      if (p.value === null) merged.delete(p.key);
      else merged.set(p.key, p.value);
    }
    patch.properties = [...merged].map(([key, value]) => ({ key, value }));
  }
  for (const r of refs) {
    if (r.ref !== undefined) (patch as Record<string, unknown>)[r.column] = resolveRef(store, r.ref as EntityRef, r.kind, item.database_id, now);
  }
  if (images) patch.images = images;
  if (documents) patch.documents = documents;
  store.items.update(item.id, patch);
  if (tags) setItemTags(store, item.id, tagIdsFor(store, item.database_id, tags));
  return itemAnswer(ctx, item.id);
}

function duplicate(ctx: Context) {
  const { item, database } = itemFor(ctx, ctx.int("id"));
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const numbered = takeItemNumber(store, database);
  if (!numbered) throw validationFailed([NUMBERS_USED_UP]);
  const id = store.nextId();
  addItem(store, {
    ...item,
    id,
    item_number: numbered.number,
    item_tag: numbered.tag,
    // The copies refer to the same stored files.
    images: item.images.map((image) => ({ ...image, id: store.nextId() })),
    documents: item.documents.map((document) => ({ ...document, id: store.nextId() })),
    acquisition: item.acquisition ? { ...item.acquisition, item_id: id } : null,
    created_at: now,
    updated_at: now,
  });
  return created(itemAnswer(ctx, id));
}

function destroy(ctx: Context) {
  const { item } = itemFor(ctx, ctx.int("id"));
  // Warranties, identifiers, loans, tags and the acquisition go with it (foreign keys); its files
  // are no longer served once nothing refers to them.
  ctx.service.store.items.delete(item.id);
  return noContent();
}

/** Marks the item changed now (after a write to one of its records). */
export function touchItem(store: Store, itemId: number, now: number): void {
  store.items.update(itemId, { updated_at: now });
}

export default [
  api.patch("/items/{id}", update),
  api.post("/items/{id}/duplicate", duplicate),
  api.delete("/items/{id}", destroy),
];
