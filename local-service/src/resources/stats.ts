// GET /databases/{db}/stats: the item count and five breakdowns, each bucket {id, name, count},
// by count descending then name. Items without the attribute fall in `uncategorised` (categories)
// or `none` (the reference lists); list entries that hold no item are still listed, with 0.
import type { Context } from "../http/context.ts";
import { api } from "../http/router.ts";
import type { ReferenceKind } from "../store/records.ts";
import { databaseFor } from "./access.ts";

interface Bucket {
  id: number | string;
  name: string;
  count: number;
}

const BREAKDOWNS: { member: string; kind: ReferenceKind; column: string }[] = [
  { member: "by_location", kind: "locations", column: "location_id" },
  { member: "by_condition", kind: "conditions", column: "condition_id" },
  { member: "by_owner", kind: "owners", column: "owner_id" },
  { member: "by_assignee", kind: "assignees", column: "assignee_id" },
];

function ordered(buckets: Bucket[]): Bucket[] {
  return buckets.sort((a, b) => b.count - a.count || a.name.localeCompare(b.name, "en", { sensitivity: "base" }));
}

function show(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const store = ctx.service.store;
  const total = (store.items.statement("SELECT count(*) AS n FROM items WHERE database_id = ?").get(database.id) as { n: number }).n;

  const categoryRows = store.items
    .statement(
      `SELECT i.category_id AS id, c.name AS name, count(*) AS count FROM items i LEFT JOIN categories c ON c.id = i.category_id
       WHERE i.database_id = ? GROUP BY i.category_id`,
    )
    .all(database.id) as { id: string | null; name: string | null; count: number }[];
  const byCategory = categoryRows.map((row) =>
    row.id === null ? { id: "uncategorised", name: "Uncategorised", count: row.count } : { id: row.id, name: row.name ?? row.id, count: row.count },
  );

  const stats: Record<string, unknown> = { total, by_category: ordered(byCategory) };
  for (const { member, kind, column } of BREAKDOWNS) {
    // The column names come from the table above, never from the request.
    const rows = store.items
      .statement(
        `SELECT r.id AS id, r.name AS name, (SELECT count(*) FROM items i WHERE i.${column} = r.id) AS count
         FROM reference_entries r WHERE r.database_id = ? AND r.kind = ?`,
      )
      .all(database.id, kind) as Bucket[];
    const without = (store.items.statement(`SELECT count(*) AS n FROM items WHERE database_id = ? AND ${column} IS NULL`).get(database.id) as { n: number }).n;
    stats[member] = ordered([...rows, ...(without > 0 ? [{ id: "none", name: "None", count: without }] : [])]);
  }
  return { stats };
}

export default [api.get("/databases/{db}/stats", show)];
