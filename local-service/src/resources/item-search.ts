// POST /databases/{db}/items/search: the items of a database matching a free text and structured
// filters (all must hold), in pages. The query travels as the member `query`: `text`, `filters`,
// `sort`, `page`, `per_page`; members left out take their defaults. A property filter only ever
// matches items of its category.
import type { Context } from "../http/context.ts";
import { LIMITS } from "../http/limits.ts";
import { api } from "../http/router.ts";
import { Fields, unwrap } from "../http/validate.ts";
import type { ItemRecord } from "../store/records.ts";
import type { Store } from "../store/store.ts";
import { databaseFor } from "./access.ts";
import { type Filter, matches, readFilters } from "./search-filters.ts";
import { loadSearchRows, storeVersion } from "./search-rows.ts";
import { pageSummaries } from "./search-summary.ts";

export const SORTS = ["name_asc", "name_desc", "item_number_asc", "item_number_desc", "created_at_desc", "updated_at_desc"] as const;
const MAX_PER_PAGE = 100;

/** What ordering needs of a match; the full items are read for the page shown only. */
type SortKey = Pick<ItemRecord, "id" | "name" | "item_number" | "created_at" | "updated_at">;

// One collator for every comparison: localeCompare with options builds one per call.
const collator = new Intl.Collator("en", { sensitivity: "base" });
const byName = (a: SortKey, b: SortKey) => collator.compare(a.name, b.name) || a.id - b.id;
const byTag = (a: SortKey, b: SortKey) => a.item_number - b.item_number || a.id - b.id;

const ORDER: Record<(typeof SORTS)[number], (a: SortKey, b: SortKey) => number> = {
  name_asc: byName,
  name_desc: (a, b) => byName(b, a),
  item_number_asc: byTag,
  item_number_desc: (a, b) => byTag(b, a),
  created_at_desc: (a, b) => b.created_at - a.created_at || b.id - a.id,
  updated_at_desc: (a, b) => b.updated_at - a.updated_at || b.id - a.id,
};

// Every word must occur in the item's name, sub-text, tag, notes or tag names (case-insensitively).
const HAYSTACK = `fold(i.name || char(10) || coalesce(i.sub_text, '') || char(10) || i.item_tag || char(10) || coalesce(i.notes, '') || char(10) ||
  coalesce((SELECT group_concat(t.name, char(10)) FROM item_tags it JOIN tags t ON t.id = it.tag_id WHERE it.item_id = i.id), ''))`;

function matching(store: Store, databaseId: number, words: string[]): SortKey[] {
  if (words.length === 0) {
    return store.items.statement("SELECT id, name, item_number, created_at, updated_at FROM items WHERE database_id = ?").all(databaseId) as SortKey[];
  }
  const conditions = words.map(() => "instr(haystack, ?) > 0").join(" AND ");
  const sql = `SELECT id, name, item_number, created_at, updated_at FROM (SELECT i.*, ${HAYSTACK} AS haystack FROM items i WHERE i.database_id = ?)${
    words.length > 0 ? ` WHERE ${conditions}` : ""
  }`;
  return store.items.statement(sql).all(databaseId, ...words) as SortKey[];
}

// The ordered matches of the last search, so that paging through one query filters and sorts once.
// Valid while nothing has been written and the service's day is the same (warranty states move with it).
const lastMatches = new WeakMap<Store, { key: string; ids: number[] }>();

function orderedMatches(store: Store, databaseId: number, words: string[], filters: Filter[], sort: (typeof SORTS)[number], nowMs: number): number[] {
  const key = JSON.stringify([databaseId, storeVersion(store), Math.floor(nowMs / 86_400_000), words, filters, sort]);
  const cached = lastMatches.get(store);
  if (cached?.key === key) return cached.ids;
  let found: SortKey[];
  if (filters.length > 0) {
    const rows = loadSearchRows(store, databaseId, nowMs, filters);
    // Without words the filter tables already hold every item's sort key.
    const candidates: Iterable<SortKey> = words.length === 0 ? rows.keys() : matching(store, databaseId, words);
    // Cheap checks first: most items fail one of them before a property is parsed.
    const COSTLY = new Set(["property", "warranty_status", "warranty_expires_on"]);
    const checks = [...filters].sort((a, b) => Number(COSTLY.has(a.field)) - Number(COSTLY.has(b.field)));
    found = [];
    for (const candidate of candidates) {
      if (
        checks.every((filter) => {
          const values = rows.values(candidate.id, filter);
          return values !== null && matches(filter, values);
        })
      ) {
        found.push(candidate);
      }
    }
  } else {
    found = matching(store, databaseId, words);
  }
  found.sort(ORDER[sort]);
  const ids = found.map((candidate) => candidate.id);
  lastMatches.set(store, { key, ids });
  return ids;
}

function search(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const fields = new Fields(unwrap(ctx.body, "query"));
  const text = fields.string("text", "Text", { allowBlank: true, max: LIMITS.maxSearchTextLength }) ?? "";
  const words = [...new Set(text.toLowerCase().split(/\s+/).filter((word) => word !== ""))];
  if (words.length > LIMITS.maxSearchWords) fields.errors.push(`Text may hold at most ${LIMITS.maxSearchWords} different words.`);
  const sort = fields.oneOf("sort", "Sort", SORTS) ?? "created_at_desc";
  const page = fields.integer("page", "Page", { min: 1 }) ?? 1;
  const perPage = fields.integer("per_page", "Items per page", { min: 1, max: MAX_PER_PAGE }) ?? 50;
  const store = ctx.service.store;
  const { filters, errors } = readFilters(fields.source.filters, (id) => store.categories.get(id));
  fields.errors.push(...errors);
  fields.check();

  const nowMs = ctx.service.now();
  const ids = orderedMatches(store, database.id, words, filters, sort, nowMs);
  // Only the rows of the page shown are built.
  const items = pageSummaries(store, ids.slice((page - 1) * perPage, page * perPage), nowMs, ctx.service.authOrigin());
  return { items, page, per_page: perPage, total_count: ids.length };
}

export default [api.post("/databases/{db}/items/search", search)];
