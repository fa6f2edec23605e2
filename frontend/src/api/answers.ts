// Answers read by the keys the service names, so that a 2xx answer missing one of them reads as empty
// rather than breaking the screen that draws it.
import type { ItemSearchQuery, ItemSearchResult } from "./records";

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The answer with the list under `key`, an empty list when it holds none. */
export function withList<K extends string>(key: K) {
  return <A extends { [P in K]: unknown[] }>(answer: A): A => {
    const record: Record<string, unknown> = isRecord(answer) ? answer : {};
    const list = record[key];
    return { ...record, [key]: Array.isArray(list) ? list : [] } as A;
  };
}

const count = (value: unknown, fallback: number) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

/** A search answer with its items, page, page size and total; what is missing reads as an empty page. */
export function readSearchResult(answer: unknown, query: Partial<ItemSearchQuery>): ItemSearchResult {
  const record = isRecord(answer) ? answer : {};
  const items = Array.isArray(record.items) ? (record.items as ItemSearchResult["items"]) : [];
  return {
    ...record,
    items,
    page: count(record.page, query.page ?? 1),
    per_page: count(record.per_page, query.per_page ?? Math.max(1, items.length)),
    total_count: count(record.total_count, items.length),
  };
}
