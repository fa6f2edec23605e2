// GET /databases/{db}/items/search_context: what the filter editor and bulk edit choose from — the
// categories with their fields, the database's reference lists and its tags.
import type { Context } from "../http/context.ts";
import { api } from "../http/router.ts";
import { allCategories } from "../store/categories.ts";
import type { ReferenceKind } from "../store/records.ts";
import { listOf } from "../store/reference-lists.ts";
import { databaseFor } from "./access.ts";

const LISTS: ReferenceKind[] = [
  "locations",
  "conditions",
  "statuses",
  "owners",
  "assignees",
  "sources",
  "acquisition_types",
  "warranty_types",
  "identifier_types",
];
const TYPED = new Set<ReferenceKind>(["owners", "assignees", "sources"]);
const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name, "en", { sensitivity: "base" });

function searchContext(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const store = ctx.service.store;
  const context: Record<string, unknown> = {
    categories: allCategories(store).map((category) => ({
      id: category.id,
      name: category.name,
      ...(category.icon ? { icon: category.icon } : {}),
      fields: category.fields.map((field) => ({ name: field.name, label: field.label, type: field.type })),
    })),
  };
  for (const kind of LISTS) {
    context[kind] = listOf(store, kind, database.id)
      .sort(byName)
      .map((record) => ({ id: record.id, name: record.name, ...(TYPED.has(kind) ? { type: record.type } : {}) }));
  }
  context.tags = store.tags
    .all({ database_id: database.id })
    .sort(byName)
    .map((tag) => ({ id: tag.id, name: tag.name, ...(tag.color ? { color: tag.color } : {}) }));
  return context;
}

export default [api.get("/databases/{db}/items/search_context", searchContext)];
