// Test control for database administration: read the outbox, make someone a second owner, and
// hold or fail the next export.
import type { Context } from "../http/context.ts";
import { validationFailed } from "../http/errors.ts";
import { json } from "../http/reply.ts";
import { control } from "../http/router.ts";
import { Fields, isObject } from "../http/validate.ts";
import { addMember } from "../store/databases.ts";
import { findUserByEmail } from "./sign-in-page.ts";

function fields(ctx: Context): Fields {
  if (!isObject(ctx.body)) throw validationFailed(["The request body must be a JSON object."]);
  return new Fields(ctx.body);
}

// `clear: true` empties it after reading.
function outbox(ctx: Context) {
  const mails = [...ctx.service.outbox.list()];
  if (fields(ctx).source.clear === true) ctx.service.outbox.clear();
  return json({ mails });
}

// `database_id` and `email`: that user becomes an owner of the database (a member already: promoted).
function addOwner(ctx: Context) {
  const f = fields(ctx);
  const databaseId = f.integer("database_id", "Database id", { required: true });
  const email = f.string("email", "Email", { required: true });
  f.check();
  const store = ctx.service.store;
  const database = store.databases.get(databaseId as number);
  const user = findUserByEmail(store, email as string);
  if (!database || !user) throw validationFailed([!database ? "There is no such database." : "There is no such user."]);
  const membership = store.memberships.find({ database_id: database.id, user_id: user.id });
  if (membership) store.memberships.update(membership.id, { role: "owner" });
  else addMember(store, database.id, user.id, "owner", ctx.service.nowSeconds());
  return json({ database_id: database.id, user_id: user.id, role: "owner" });
}

// `hold: true` keeps the next export pending until `release: true`, `hold_build: true` keeps the
// next one taken generating until then; `fail: "message"` makes the next export built fail with it.
function exportsControl(ctx: Context) {
  const f = fields(ctx);
  const fail = f.string("fail", "Fail");
  f.check();
  const worker = ctx.service.exportWorker;
  if (f.source.hold === true) worker.hold();
  if (f.source.hold_build === true) worker.holdBuild();
  if (fail) worker.fail(fail);
  if (f.source.release === true) worker.release();
  return json({ ok: true });
}

export default [
  control.post("/__control/outbox", outbox),
  control.post("/__control/owner", addOwner),
  control.post("/__control/exports", exportsControl),
];
