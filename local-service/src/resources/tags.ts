// GET /databases/{db}/tags: the tags of a database with how many items carry each.
import type { Context } from "../http/context.ts";
import { api } from "../http/router.ts";
import { databaseFor } from "./access.ts";

function list(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const store = ctx.service.store;
  const counted = store.tags.statement("SELECT count(*) AS n FROM item_tags WHERE tag_id = ?");
  const tags = store.tags
    .all({ database_id: database.id })
    .sort((a, b) => a.name.localeCompare(b.name, "en", { sensitivity: "base" }))
    .map((t) => ({
      id: t.id,
      name: t.name,
      ...(t.color ? { color: t.color } : {}),
      items_count: (counted.get(t.id) as { n: number }).n,
    }));
  return { tags };
}

export default [api.get("/databases/{db}/tags", list)];
