// The items of one database as the filters read them, loaded with one query per table (never one
// per item), so a search over thousands of items stays quick.
import type { Store } from "../store/store.ts";
import type { Filter, FieldValues } from "./search-filters.ts";
import { WARRANTY_WINDOW_DAYS } from "./item-view.ts";

interface ItemFacts {
  id: number;
  name: string;
  item_number: number;
  category_id: string | null;
  properties: string;
  status_id: number | null;
  condition_id: number | null;
  location_id: number | null;
  owner_id: number | null;
  assignee_id: number | null;
  has_image: number;
  created_at: number;
  updated_at: number;
}

interface TagRow {
  item_id: number;
  tag_id: number;
}
interface AcquisitionRow {
  item_id: number;
  source_id: number | null;
  acquisition_type_id: number | null;
  date: string | null;
  cost: string | null;
  reference: string | null;
}
interface WarrantyRow {
  item_id: number;
  id: number;
  warranty_type_id: number | null;
  expires_on: string;
  cost: string | null;
  notes: string | null;
}
interface IdentifierRow {
  item_id: number;
  identifier_type_id: number | null;
  identifier: string;
}
interface LoanRow {
  item_id: number;
  returned_on: string | null;
}

export interface SearchRows {
  /** Every item of the database with what ordering needs. */
  keys(): Iterable<{ id: number; name: string; item_number: number; created_at: number; updated_at: number }>;
  /** The values of a filter's field on one item; null when the filter does not apply to it at all (a property of another category). */
  values(itemId: number, filter: Filter): FieldValues | null;
}

const list = <T>(map: Map<number, T[]>, id: number): T[] => map.get(id) ?? [];

function group<T extends { item_id: number }>(rows: T[]): Map<number, T[]> {
  const map = new Map<number, T[]>();
  for (const row of rows) {
    const entries = map.get(row.item_id);
    if (entries) entries.push(row);
    else map.set(row.item_id, [row]);
  }
  return map;
}

const DAY_MS = 86_400_000;

/** A UTC calendar day of a Unix-seconds time (days already seen come from a cache). */
const dayTexts = new Map<number, string>();
function utcDay(seconds: number): string {
  const day = Math.floor(seconds / 86_400);
  let text = dayTexts.get(day);
  if (text === undefined) {
    text = new Date(day * DAY_MS).toISOString().slice(0, 10);
    dayTexts.set(day, text);
  }
  return text;
}

interface Tables {
  items: Map<number, ItemFacts>;
  types: Map<number, string | null>;
  tags: Map<number, TagRow[]>;
  acquisitions: Map<number, AcquisitionRow[]>;
  warranties: Map<number, WarrantyRow[]>;
  identifiers: Map<number, IdentifierRow[]>;
  loans: Map<number, LoanRow[]>;
  /** Parsed property lists, filled as filters read them. */
  properties: Map<number, { key: string; value: string | null }[]>;
}

// The tables of the last search, kept while nothing has been written since: the service has one
// connection, so its count of changed rows moves with every write (rolled back ones included).
const lastTables = new WeakMap<Store, { key: string; tables: Tables }>();

function tablesFor(store: Store, databaseId: number, needs: (...names: string[]) => boolean): Tables {
  const db = store.db;
  const items = new Map<number, ItemFacts>();
  for (const row of db
    .prepare(
      // Property texts and the image list only when a filter reads them.
      `SELECT id, name, item_number, category_id, ${needs("property") ? "properties" : "'[]' AS properties"}, status_id, condition_id,
              location_id, owner_id, assignee_id, ${needs("has_image") ? "images != '[]'" : "0"} AS has_image, created_at, updated_at
       FROM items WHERE database_id = ?`,
    )
    .all(databaseId) as ItemFacts[]) {
    items.set(row.id, row);
  }
  const types = new Map<number, string | null>();
  if (needs("owner_type", "assignee_type", "source_type")) {
    for (const row of db.prepare("SELECT id, type FROM reference_entries WHERE database_id = ?").all(databaseId) as { id: number; type: string | null }[]) {
      types.set(row.id, row.type);
    }
  }
  const tags = needs("tag_id") ? group(db.prepare("SELECT it.item_id, it.tag_id FROM item_tags it JOIN items i ON i.id = it.item_id WHERE i.database_id = ?").all(databaseId) as TagRow[]) : new Map<number, TagRow[]>();
  const acquisitions = needs("source_id", "source_type", "acquisition_type_id", "acquired_at", "cost", "reference")
    ? group(
        db.prepare("SELECT a.* FROM acquisitions a JOIN items i ON i.id = a.item_id WHERE i.database_id = ?").all(databaseId) as AcquisitionRow[])
    : new Map<number, AcquisitionRow[]>();
  const warranties = needs("warranty_status", "warranty_expires_on", "warranty_type_id", "warranty_cost")
    ? group(
        db.prepare("SELECT w.* FROM warranties w JOIN items i ON i.id = w.item_id WHERE i.database_id = ?").all(databaseId) as WarrantyRow[])
    : new Map<number, WarrantyRow[]>();
  const identifiers = needs("identifier_type_id", "identifier")
    ? group(
        db.prepare("SELECT x.item_id, x.identifier_type_id, x.identifier FROM identifiers x JOIN items i ON i.id = x.item_id WHERE i.database_id = ?").all(databaseId) as IdentifierRow[])
    : new Map<number, IdentifierRow[]>();
  const loans = needs("loan_status")
    ? group(db.prepare("SELECT l.item_id, l.returned_on FROM loans l JOIN items i ON i.id = l.item_id WHERE i.database_id = ?").all(databaseId) as LoanRow[])
    : new Map<number, LoanRow[]>();
  const properties = new Map<number, { key: string; value: string | null }[]>();
  return { items, types, tags, acquisitions, warranties, identifiers, loans, properties };
}


/** A number that moves with every write to the store; equal numbers mean unchanged data. */
export function storeVersion(store: Store): number {
  return (store.items.statement("SELECT total_changes() AS n").get() as { n: number }).n;
}

export function loadSearchRows(store: Store, databaseId: number, nowMs: number, filters: Filter[]): SearchRows {
  const fields = new Set(filters.map((filter) => filter.field));
  const needs = (...names: string[]) => names.some((name) => fields.has(name));
  const key = `${databaseId}|${storeVersion(store)}|${[...fields].sort().join(",")}`;
  let cached = lastTables.get(store);
  if (cached?.key !== key) {
    cached = { key, tables: tablesFor(store, databaseId, needs) };
    lastTables.set(store, cached);
  }
  const { items, types, tags, acquisitions, warranties, identifiers, loans, properties } = cached.tables;

  // The warranty status as the item view computes it, from day texts worked out once per search.
  const dayText = (offset: number) => new Date(Date.parse(new Date(nowMs).toISOString().slice(0, 10)) + offset * DAY_MS).toISOString().slice(0, 10);
  const soonFrom = dayText(WARRANTY_WINDOW_DAYS);
  const today = dayText(0);
  const recentFrom = dayText(-WARRANTY_WINDOW_DAYS);
  const latestExpiry = (itemId: number): string | null => {
    let latest: string | null = null;
    for (const w of list(warranties, itemId)) if (latest === null || w.expires_on > latest) latest = w.expires_on;
    return latest;
  };
  const status = (latest: string | null) =>
    latest === null ? "no_warranty" : latest >= soonFrom ? "active" : latest >= today ? "expiring_soon" : latest >= recentFrom ? "recently_expired" : "expired";

  const one = (value: string | number | null | undefined): FieldValues => (value === null || value === undefined ? [] : [value]);

  return {
    keys: () => items.values(),
    values(itemId, filter) {
      const item = items.get(itemId);
      if (!item) return [];
      const acquisition = list(acquisitions, itemId)[0];
      switch (filter.field) {
        case "name":
          return [item.name];
        case "item_number":
          return [item.item_number];
        case "category_id":
          return one(item.category_id);
        case "tag_id":
          return list(tags, itemId).map((row) => row.tag_id);
        case "created_at":
          return [utcDay(item.created_at)];
        case "updated_at":
          return [utcDay(item.updated_at)];
        case "owner_id":
          return one(item.owner_id);
        case "owner_type":
          return one(item.owner_id === null ? null : types.get(item.owner_id));
        case "assignee_id":
          return one(item.assignee_id);
        case "assignee_type":
          return one(item.assignee_id === null ? null : types.get(item.assignee_id));
        case "location_id":
          return one(item.location_id);
        case "condition_id":
          return one(item.condition_id);
        case "status_id":
          return one(item.status_id);
        case "source_id":
          return one(acquisition?.source_id);
        case "source_type":
          return one(acquisition?.source_id == null ? null : types.get(acquisition.source_id));
        case "acquisition_type_id":
          return one(acquisition?.acquisition_type_id);
        case "acquired_at":
          return one(acquisition?.date);
        case "cost":
          return one(acquisition?.cost);
        case "reference":
          return one(acquisition?.reference);
        case "warranty_status":
          return [status(latestExpiry(itemId))];
        case "warranty_expires_on":
          return one(latestExpiry(itemId));
        case "warranty_type_id":
          return list(warranties, itemId).flatMap((w) => one(w.warranty_type_id));
        case "warranty_cost":
          return list(warranties, itemId).flatMap((w) => one(w.cost));
        case "identifier_type_id":
          return list(identifiers, itemId).flatMap((x) => one(x.identifier_type_id));
        case "identifier":
          return list(identifiers, itemId).map((x) => x.identifier);
        case "has_image":
          return item.has_image ? [1] : [];
        case "loan_status": {
          const all = list(loans, itemId);
          if (all.some((loan) => loan.returned_on === null)) return ["active"];
          return all.length > 0 ? ["returned"] : [];
        }
        case "property": {
          if (item.category_id !== filter.category_id) return null;
          let values = properties.get(itemId);
          if (!values) {
            values = JSON.parse(item.properties) as { key: string; value: string | null }[];
            properties.set(itemId, values);
          }
          return one(values.find((entry) => entry.key === filter.key)?.value);
        }
        default:
          return [];
      }
    },
  };
}
