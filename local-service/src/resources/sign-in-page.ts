// GET /start shows the e-mail form of a sign-in; POST /start signs the account in and sends the
// browser back to the client's return address with a code and the client's state.
import { problemPage, signInPage } from "../auth/pages.ts";
import { readSignInRequest, returnAddress } from "../auth/sign-in.ts";
import type { Context } from "../http/context.ts";
import { html, redirect } from "../http/reply.ts";
import { page } from "../http/router.ts";
import { acceptInvitations, accountFromInvitation } from "../store/invitations.ts";
import type { UserRecord } from "../store/records.ts";
import type { Store } from "../store/store.ts";

function accounts(ctx: Context) {
  return ctx.service.store.users.all().map((u) => ({ name: u.name, email: u.email }));
}

export function findUserByEmail(store: Store, email: string): UserRecord | undefined {
  const wanted = email.trim().toLowerCase();
  const candidates = store.users.statement("SELECT * FROM users WHERE email = ? COLLATE NOCASE ORDER BY id").all(email.trim()) as never[];
  return candidates.map((row) => store.users.record(row)).find((u) => u.email.toLowerCase() === wanted);
}

/** The account an address signs in to: an existing one, or one its invitations create now. */
export function accountForSignIn(store: Store, email: string, now: number): UserRecord | undefined {
  const user = findUserByEmail(store, email);
  if (!user) return accountFromInvitation(store, email, now);
  acceptInvitations(store, user, now);
  return user;
}

function show(ctx: Context) {
  const read = readSignInRequest(ctx.service, ctx.form);
  if ("errors" in read) return html(problemPage(read.errors), 400);
  return html(signInPage(read.request, accounts(ctx)));
}

function submit(ctx: Context) {
  const read = readSignInRequest(ctx.service, ctx.form);
  if ("errors" in read) return html(problemPage(read.errors), 400);
  const email = (ctx.form.get("account") || ctx.form.get("email") || "").trim();
  if (email === "") return html(signInPage(read.request, accounts(ctx), { error: "Enter your email address." }), 422);
  const user = accountForSignIn(ctx.service.store, email, ctx.service.nowSeconds());
  if (!user) {
    return html(signInPage(read.request, accounts(ctx), { email, error: `There is no account for ${email}.` }), 422);
  }
  const code = ctx.service.codes.issue({
    client_id: read.request.client_id,
    user_id: user.id,
    code_challenge: read.request.code_challenge,
  });
  return redirect(returnAddress(read.request.return_to, code, read.request.state));
}

export default [page.get("/start", show), page.post("/start", submit)];
