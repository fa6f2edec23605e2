// External sign-in accounts linked to the user.
import type { Context } from "../http/context.ts";
import { notFound } from "../http/errors.ts";
import { noContent } from "../http/reply.ts";
import { api } from "../http/router.ts";
import type { IdentityRecord } from "../store/records.ts";

function identityView(identity: IdentityRecord) {
  return {
    id: identity.id,
    provider: identity.provider,
    ...(identity.email === null ? {} : { email: identity.email }),
    created_at: identity.created_at,
    ...(identity.last_signed_in_at === null ? {} : { last_signed_in_at: identity.last_signed_in_at }),
  };
}

function list(ctx: Context) {
  return { identities: ctx.service.store.identities.all({ user_id: ctx.user.id }).map(identityView) };
}

function destroy(ctx: Context) {
  const removed = ctx.service.store.identities.deleteWhere({ id: ctx.int("id"), user_id: ctx.user.id });
  if (removed === 0) throw notFound("Linked account not found.");
  return noContent();
}

export default [api.get("/identities", list), api.delete("/identities/{id}", destroy)];
