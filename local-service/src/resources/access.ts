// Who may see and change what: a user sees only the databases they are a member of (every other id
// is answered 404, as if it did not exist), and some writes are for the database's owner alone (403).
import type { Context } from "../http/context.ts";
import { forbidden, notFound } from "../http/errors.ts";
import { itemById } from "../store/items.ts";
import type { DatabaseRecord, ItemRecord, MembershipRecord, UserRecord } from "../store/records.ts";
import type { Store } from "../store/store.ts";

export interface DatabaseAccess {
  database: DatabaseRecord;
  membership: MembershipRecord;
}

export function membershipOf(store: Store, databaseId: number, userId: number): MembershipRecord | undefined {
  return store.memberships.find({ database_id: databaseId, user_id: userId });
}

/** The database with this id if the signed-in user is a member of it; 404 otherwise. */
export function databaseFor(ctx: Context, databaseId: number): DatabaseAccess {
  const store = ctx.service.store;
  const database = store.databases.get(databaseId);
  const membership = database ? membershipOf(store, database.id, ctx.user.id) : undefined;
  if (!database || !membership) throw notFound("Database not found.");
  return { database, membership };
}

export function requireOwner(access: DatabaseAccess, action: string): void {
  if (access.membership.role !== "owner") throw forbidden(`Only the owner of this database can ${action}.`);
}

export function itemFor(ctx: Context, itemId: number): DatabaseAccess & { item: ItemRecord } {
  const store = ctx.service.store;
  const item = itemById(store, itemId);
  const database = item ? store.databases.get(item.database_id) : undefined;
  const membership = database ? membershipOf(store, database.id, ctx.user.id) : undefined;
  if (!item || !database || !membership) throw notFound("Item not found.");
  return { item, database, membership };
}

export function userView(user: UserRecord): { id: number; name: string; email: string } {
  return { id: user.id, name: user.name, email: user.email };
}

export function databaseView(database: DatabaseRecord, membership: MembershipRecord) {
  return {
    id: database.id,
    name: database.name,
    role: membership.role,
    item_number_prefix: database.item_number_prefix,
    first_item_number: database.first_item_number,
    next_item_number: database.next_item_number,
    item_number_padding: database.item_number_padding,
  };
}
