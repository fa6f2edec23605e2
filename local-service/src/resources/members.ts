// Who has access to a database: its members and open invitations, for the owner alone. Inviting an
// address of an existing user makes them an editor at once; any other address is invited by mail.
import type { Context } from "../http/context.ts";
import { notFound, validationFailed } from "../http/errors.ts";
import { created, noContent } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { Fields, unwrap } from "../http/validate.ts";
import { addMember } from "../store/databases.ts";
import { pendingInvitationFor } from "../store/invitations.ts";
import type { InvitationRecord, MembershipRecord } from "../store/records.ts";
import type { Store } from "../store/store.ts";
import { databaseFor, requireOwner, userView } from "./access.ts";
import { findUserByEmail } from "./sign-in-page.ts";

const MAX_EMAIL = 254;
// The rule of an e-mail input in the browser (the web UI's field): a valid e-mail address as HTML
// defines it, plus a dot in the domain, as mail to a host without one goes nowhere.
const EMAIL = /^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)+$/;

export function membershipView(store: Store, membership: MembershipRecord) {
  const user = store.users.get(membership.user_id)!;
  return { id: membership.id, role: membership.role, created_at: membership.created_at, user: userView(user) };
}

export function invitationView(store: Store, invitation: InvitationRecord) {
  const inviter = invitation.invited_by === null ? undefined : store.users.get(invitation.invited_by);
  return {
    id: invitation.id,
    email: invitation.email,
    role: invitation.role,
    created_at: invitation.created_at,
    invited_by: inviter ? { id: inviter.id, name: inviter.name } : null,
  };
}

function ownedDatabase(ctx: Context, databaseId: number, action: string) {
  const access = databaseFor(ctx, databaseId);
  requireOwner(access, action);
  return access;
}

function list(ctx: Context) {
  const store = ctx.service.store;
  const { database } = ownedDatabase(ctx, ctx.int("db"), "see its members");
  const members = store.memberships
    .all({ database_id: database.id }, "role <> 'owner', created_at, id")
    .map((membership) => membershipView(store, membership));
  const invitations = store.invitations
    .statement("SELECT * FROM invitations WHERE database_id = ? AND accepted_at IS NULL ORDER BY created_at, id")
    .all(database.id)
    .map((row) => invitationView(store, store.invitations.record(row as never)));
  return { members, invitations };
}

function invite(ctx: Context) {
  const store = ctx.service.store;
  const { database } = ownedDatabase(ctx, ctx.int("db"), "invite members");
  const fields = new Fields(unwrap(ctx.body));
  const email = fields.string("email", "Email", { required: true, max: MAX_EMAIL });
  if (email && !EMAIL.test(email)) fields.errors.push("Email is invalid.");
  fields.check();
  const address = email as string;
  const now = ctx.service.nowSeconds();
  const user = findUserByEmail(store, address);
  if (user) {
    if (store.memberships.find({ database_id: database.id, user_id: user.id })) {
      throw validationFailed([`${address} is already a member of this database.`]);
    }
    addMember(store, database.id, user.id, "editor", now);
    const membership = store.memberships.find({ database_id: database.id, user_id: user.id })!;
    return created({ status: "member_added", member: membershipView(store, membership) });
  }
  if (pendingInvitationFor(store, database.id, address)) throw validationFailed([`An invitation for ${address} is already pending.`]);
  const invitation = store.invitations.insert({
    id: store.nextId(),
    database_id: database.id,
    email: address,
    role: "editor",
    invited_by: ctx.user.id,
    token_sha256: null,
    created_at: now,
    accepted_at: null,
  });
  const inviter = ctx.user.name || ctx.user.email;
  ctx.service.outbox.send({
    to: address,
    subject: `${inviter} invited you to ${database.name}`,
    text: `${inviter} gave you access to the database ${database.name}. Sign in with ${address} to open it.`,
    sent_at: now,
  });
  return created({ status: "invitation_created", invitation: invitationView(store, invitation) });
}

function removeMember(ctx: Context) {
  const store = ctx.service.store;
  const membership = store.memberships.get(ctx.int("id"));
  if (!membership) throw notFound("Membership not found.");
  ownedDatabase(ctx, membership.database_id, "remove members");
  if (membership.role === "owner") throw validationFailed(["An owner can't be removed from the database."]);
  store.memberships.delete(membership.id);
  return noContent();
}

function cancelInvitation(ctx: Context) {
  const store = ctx.service.store;
  const invitation = store.invitations.get(ctx.int("id"));
  if (!invitation || invitation.accepted_at !== null) throw notFound("Invitation not found.");
  ownedDatabase(ctx, invitation.database_id, "cancel invitations");
  store.invitations.delete(invitation.id);
  return noContent();
}

export default [
  api.get("/databases/{db}/members", list),
  api.post("/databases/{db}/invitations", invite),
  api.delete("/memberships/{id}", removeMember),
  api.delete("/database_invitations/{id}", cancelInvitation),
];
