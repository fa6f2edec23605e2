// The signed-in user's databases.
import type { Context } from "../http/context.ts";
import { created, json, noContent } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { Fields, unwrap } from "../http/validate.ts";
import { addDatabase, MAX_ITEM_NUMBER, removeDatabase, removeLeftovers } from "../store/databases.ts";
import { databaseFor, databaseView, membershipOf, requireOwner } from "./access.ts";

const MAX_NAME = 100;
const MAX_PREFIX = 20;

function list(ctx: Context) {
  const store = ctx.service.store;
  const databases = store.databases.all().flatMap((database) => {
    const membership = membershipOf(store, database.id, ctx.user.id);
    return membership ? [databaseView(database, membership)] : [];
  });
  return { databases };
}

function create(ctx: Context) {
  const fields = new Fields(unwrap(ctx.body));
  const name = fields.string("name", "Name", { required: true, max: MAX_NAME });
  fields.check();
  const store = ctx.service.store;
  const database = addDatabase(store, { name: name as string, owner_id: ctx.user.id }, ctx.service.nowSeconds());
  return created({ database: databaseView(database, membershipOf(store, database.id, ctx.user.id)!) });
}

function update(ctx: Context) {
  const access = databaseFor(ctx, ctx.int("db"));
  requireOwner(access, "change its settings");
  const fields = new Fields(unwrap(ctx.body));
  const name = fields.string("name", "Name", { max: MAX_NAME });
  const prefix = fields.string("item_number_prefix", "Item number prefix", { max: MAX_PREFIX, allowBlank: true });
  const first = fields.integer("first_item_number", "First item number", { min: 1, max: MAX_ITEM_NUMBER });
  const next = fields.integer("next_item_number", "Next item number", { min: 1, max: MAX_ITEM_NUMBER });
  const padding = fields.integer("item_number_padding", "Item number digits", { min: 1, max: 20 });
  fields.check();
  const { database, membership } = access;
  if (name !== undefined && name !== null) database.name = name;
  if (prefix !== undefined && prefix !== null) database.item_number_prefix = prefix;
  if (first !== undefined) database.first_item_number = first;
  if (next !== undefined) database.next_item_number = next;
  if (padding !== undefined) database.item_number_padding = padding;
  ctx.service.store.databases.update(database.id, database);
  return json({ database: databaseView(database, membership) });
}

function destroy(ctx: Context) {
  const access = databaseFor(ctx, ctx.int("db"));
  requireOwner(access, "delete it");
  const store = ctx.service.store;
  const leftovers = removeDatabase(store, access.database.id);
  // Queued behind this request, so it runs once the deletion has committed (or rolled back).
  store.request(() => removeLeftovers(store, leftovers)).catch((error: unknown) => console.error("local-service: could not remove files:", error));
  return noContent();
}

export default [
  api.get("/databases", list),
  api.post("/databases", create),
  api.patch("/databases/{db}", update),
  api.delete("/databases/{db}", destroy),
];
