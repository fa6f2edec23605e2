// Sign-in configuration, the code exchange and sign-out.
import { clearedSessionCookie, createSession, revokeSession, sessionCookie } from "../auth/sessions.ts";
import { verifierMatches } from "../auth/sign-in.ts";
import type { Context } from "../http/context.ts";
import { badRequest } from "../http/errors.ts";
import { json, noContent } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { Fields, unwrap } from "../http/validate.ts";
import { userView } from "./access.ts";

function exchange(ctx: Context) {
  const fields = new Fields(unwrap(ctx.body));
  const code = fields.string("code", "Code", { required: true });
  const verifier = fields.string("code_verifier", "Code verifier", { required: true });
  fields.check();
  const grant = ctx.service.codes.consume(code as string);
  const user = grant ? ctx.service.store.users.get(grant.user_id) : undefined;
  if (!grant || !user) {
    throw badRequest("invalid_grant", "The sign-in code is invalid, used or expired. Sign in again.");
  }
  if (!verifierMatches(verifier as string, grant.code_challenge)) {
    throw badRequest("invalid_grant", "The sign-in code does not belong to this sign-in. Sign in again.");
  }
  if (grant.client_id === "desktop") {
    const token = createSession(ctx.service, user.id, "bearer");
    return json({ access_token: token, token_type: "Bearer", user: userView(user) });
  }
  const token = createSession(ctx.service, user.id, "cookie");
  return json({ user: userView(user) }).withHeader("set-cookie", sessionCookie(ctx.service, token));
}

// Signing out always succeeds: a session that is already gone is signed out all the same.
function signOut(ctx: Context) {
  if (ctx.viewer) revokeSession(ctx.service, ctx.viewer.session);
  return noContent().withHeader("set-cookie", clearedSessionCookie(ctx.service));
}

export default [
  api.get("/config", (ctx) => ({ auth_origin: ctx.service.authOrigin() }), { auth: "none" }),
  api.post("/auth/exchange", exchange, { auth: "none" }),
  api.delete("/sessions/current", signOut, { auth: "optional" }),
];
