// POST /databases/{db}/items/search: the items of a database matching a free text, in pages. The
// query travels as the member `query`: `text`, `filters`, `sort`, `page`, `per_page`; members left out
// take their defaults. (A stand-in: structured filters are not evaluated here, and a query that
// sends any is refused rather than answered as if it had none.)
import type { Context } from "../http/context.ts";
import { api } from "../http/router.ts";
import { Fields, unwrap } from "../http/validate.ts";
import type { ItemRecord, State } from "../store/records.ts";
import { databaseFor } from "./access.ts";
import { itemView } from "./item-view.ts";

export const SORTS = ["name_asc", "name_desc", "item_number_asc", "item_number_desc", "created_at_desc", "updated_at_desc"] as const;
const MAX_PER_PAGE = 100;

const byName = (a: ItemRecord, b: ItemRecord) => a.name.localeCompare(b.name, "en", { sensitivity: "base" }) || a.id - b.id;
const byTag = (a: ItemRecord, b: ItemRecord) => a.item_tag.localeCompare(b.item_tag, "en", { numeric: true }) || a.id - b.id;

const ORDER: Record<(typeof SORTS)[number], (a: ItemRecord, b: ItemRecord) => number> = {
  name_asc: byName,
  name_desc: (a, b) => byName(b, a),
  item_number_asc: byTag,
  item_number_desc: (a, b) => byTag(b, a),
  created_at_desc: (a, b) => b.created_at - a.created_at || b.id - a.id,
  updated_at_desc: (a, b) => b.updated_at - a.updated_at || b.id - a.id,
};

function matchesText(state: State, item: ItemRecord, words: string[]): boolean {
  const tags = item.tag_ids.map((id) => state.tags.find((t) => t.id === id)?.name ?? "");
  const haystack = [item.name, item.sub_text ?? "", item.item_tag, item.notes ?? "", ...tags].join("\n").toLowerCase();
  return words.every((word) => haystack.includes(word));
}

/** The row form of an item in search results. */
function summary(state: State, item: ItemRecord, nowMs: number) {
  const view = itemView(state, item, nowMs);
  const thumb = (item.images.find((i) => i.primary) ?? item.images[0])?.thumb_url ?? null;
  return {
    id: view.id,
    name: view.name,
    sub_text: view.sub_text,
    item_tag: view.item_tag,
    category: view.category ? { id: view.category.id, name: view.category.name, ...(view.category.icon ? { icon: view.category.icon } : {}) } : null,
    primary_image_thumb_url: thumb,
    warranty_status: view.warranty_status,
    effective_warranty_expires_on: view.effective_warranty_expires_on,
    status: view.status,
    location: view.location,
    condition: view.condition,
    owner: view.owner,
    assignee: view.assignee,
    tags: view.tags.map((t) => ({ id: t.id, name: t.name })),
    created_at: view.created_at,
  };
}

function search(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const fields = new Fields(unwrap(ctx.body, "query"));
  const text = fields.string("text", "Text", { allowBlank: true }) ?? "";
  const sort = fields.oneOf("sort", "Sort", SORTS) ?? "created_at_desc";
  const page = fields.integer("page", "Page", { min: 1 }) ?? 1;
  const perPage = fields.integer("per_page", "Items per page", { min: 1, max: MAX_PER_PAGE }) ?? 50;
  const filters = fields.source.filters;
  if (filters !== undefined && !Array.isArray(filters)) fields.errors.push("Filters must be a list.");
  else if (Array.isArray(filters) && filters.length > 0) fields.errors.push("Filters are not supported by this service.");
  fields.check();

  const state = ctx.service.store.state;
  const words = text.toLowerCase().split(/\s+/).filter((word) => word !== "");
  const matches = state.items.filter((item) => item.database_id === database.id && matchesText(state, item, words)).sort(ORDER[sort]);
  const nowMs = ctx.service.now();
  const items = matches.slice((page - 1) * perPage, page * perPage).map((item) => summary(state, item, nowMs));
  return { items, page, per_page: perPage, total_count: matches.length };
}

export default [api.post("/databases/{db}/items/search", search)];
