// GET /databases/{db}/tags: the tags of a database with how many items carry each.
import type { Context } from "../http/context.ts";
import { api } from "../http/router.ts";
import { databaseFor } from "./access.ts";

function list(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const state = ctx.service.store.state;
  const tags = state.tags
    .filter((t) => t.database_id === database.id)
    .sort((a, b) => a.name.localeCompare(b.name, "en", { sensitivity: "base" }))
    .map((t) => ({
      id: t.id,
      name: t.name,
      ...(t.color ? { color: t.color } : {}),
      items_count: state.items.filter((i) => i.tag_ids.includes(t.id)).length,
    }));
  return { tags };
}

export default [api.get("/databases/{db}/tags", list)];
