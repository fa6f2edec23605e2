// Saved views of the items page, shared by every member of a database: GET and POST
// /databases/{db}/item_filters, PATCH and DELETE /item_filters/{id}. Any member saves one; the member
// who saved it and the database's owner change and delete it.
import type { Context } from "../http/context.ts";
import { forbidden, notFound, validationFailed } from "../http/errors.ts";
import { LIMITS } from "../http/limits.ts";
import { created, noContent } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { isObject, unwrap } from "../http/validate.ts";
import type { Store } from "../store/store.ts";
import { Table } from "../store/table.ts";
import { databaseFor, membershipOf } from "./access.ts";
import { SORTS } from "./item-search.ts";
import { readFilters } from "./search-filters.ts";

const NAME_MAX = 100;

interface SavedFilterRow {
  id: number;
  database_id: number;
  user_id: number;
  name: string;
  /** The definition: text, filters and sort. */
  query: { text: string; filters: unknown[]; sort: string };
  created_at: number;
  updated_at: number;
}

const tables = new WeakMap<Store, Table<SavedFilterRow>>();
function savedFilters(store: Store): Table<SavedFilterRow> {
  let table = tables.get(store);
  if (!table) {
    table = new Table<SavedFilterRow>(store.db, "saved_filters", {
      id: "plain",
      database_id: "plain",
      user_id: "plain",
      name: "plain",
      query: "json",
      created_at: "plain",
      updated_at: "plain",
    });
    tables.set(store, table);
  }
  return table;
}

/**
 * A checked filter as it is kept: only the members a filter has, so whatever else a client sends
 * (of any depth) is dropped rather than stored and served back.
 */
function storedFilter(entry: Record<string, unknown>): Record<string, unknown> {
  const kept: Record<string, unknown> = { field: entry.field, operator: entry.operator };
  for (const key of ["category_id", "key"] as const) if (typeof entry[key] === "string") kept[key] = entry[key];
  const scalar = (value: unknown) => typeof value === "string" || typeof value === "number";
  if (Array.isArray(entry.values) && entry.values.every(scalar)) kept.values = entry.values;
  if (scalar(entry.value)) kept.value = entry.value;
  return kept;
}

const view = (row: SavedFilterRow) => ({ id: row.id, name: row.name, definition: row.query, created_at: row.created_at, updated_at: row.updated_at });

/** A name and a definition from `properties`; either may be left out when `partial`. */
function readProperties(ctx: Context, databaseId: number, partial: boolean, except?: number) {
  const properties = unwrap(ctx.body);
  const errors: string[] = [];
  const store = ctx.service.store;
  let name: string | undefined;
  if (properties.name !== undefined || !partial) {
    if (typeof properties.name !== "string" || properties.name.trim() === "") errors.push("Name can't be blank.");
    else if (properties.name.trim().length > NAME_MAX) errors.push(`Name is too long (maximum is ${NAME_MAX} characters).`);
    else {
      name = properties.name.trim();
      const lower = name.toLowerCase();
      const taken = savedFilters(store)
        .all({ database_id: databaseId })
        .some((row) => row.id !== except && row.name.toLowerCase() === lower);
      if (taken) errors.push("Name is already taken by another saved filter of this database.");
    }
  }
  let definition: SavedFilterRow["query"] | undefined;
  if (properties.definition !== undefined || !partial) {
    const raw = properties.definition;
    if (!isObject(raw)) errors.push("Definition must be an object with text, filters and sort.");
    else {
      const text = raw.text ?? "";
      if (typeof text !== "string") errors.push("Text must be text.");
      else if (text.trim().length > LIMITS.maxSearchTextLength) errors.push(`Text is too long (maximum is ${LIMITS.maxSearchTextLength} characters).`);
      const sort = raw.sort ?? "created_at_desc";
      if (typeof sort !== "string" || !(SORTS as readonly string[]).includes(sort)) errors.push(`Sort must be one of ${SORTS.join(", ")}.`);
      const filters = readFilters(raw.filters, (id) => store.categories.get(id));
      errors.push(...filters.errors);
      if (errors.length === 0) definition = { text: (text as string).trim(), filters: ((raw.filters as Record<string, unknown>[] | undefined) ?? []).map(storedFilter), sort: sort as string };
    }
  }
  if (errors.length > 0) throw validationFailed(errors);
  return { name, definition };
}

function list(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const rows = savedFilters(ctx.service.store).all({ database_id: database.id });
  rows.sort((a, b) => a.name.localeCompare(b.name, "en", { sensitivity: "base" }) || a.id - b.id);
  return { item_filters: rows.map(view) };
}

function create(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const { name, definition } = readProperties(ctx, database.id, false);
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const row = savedFilters(store).insert({
    id: store.nextId(),
    database_id: database.id,
    user_id: ctx.user.id,
    name: name!,
    query: definition!,
    created_at: now,
    updated_at: now,
  });
  return created({ item_filter: view(row) });
}

/** The saved filter if the user may see it (404 otherwise) and change it (403 otherwise). */
function changeable(ctx: Context): SavedFilterRow {
  const store = ctx.service.store;
  const row = savedFilters(store).get(ctx.int("id"));
  const membership = row ? membershipOf(store, row.database_id, ctx.user.id) : undefined;
  if (!row || !membership) throw notFound("Saved filter not found.");
  if (row.user_id !== ctx.user.id && membership.role !== "owner") {
    throw forbidden("Only the member who saved this filter or the owner of the database can change it.");
  }
  return row;
}

function update(ctx: Context) {
  const row = changeable(ctx);
  const { name, definition } = readProperties(ctx, row.database_id, true, row.id);
  const table = savedFilters(ctx.service.store);
  table.update(row.id, { ...(name !== undefined ? { name } : {}), ...(definition ? { query: definition } : {}), updated_at: ctx.service.nowSeconds() });
  return { item_filter: view(table.get(row.id)!) };
}

function destroy(ctx: Context) {
  const row = changeable(ctx);
  savedFilters(ctx.service.store).delete(row.id);
  return noContent();
}

export default [
  api.get("/databases/{db}/item_filters", list),
  api.post("/databases/{db}/item_filters", create),
  api.patch("/item_filters/{id}", update),
  api.delete("/item_filters/{id}", destroy),
];
