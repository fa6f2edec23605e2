// Invitations by e-mail address: an address without an account is invited, and its first sign-in
// creates the account and turns every pending invitation into a membership.
import { addMember } from "./databases.ts";
import type { InvitationRecord, UserRecord } from "./records.ts";
import type { Store } from "./store.ts";

export function pendingInvitations(store: Store, email: string): InvitationRecord[] {
  const rows = store.invitations
    .statement("SELECT * FROM invitations WHERE email = ? COLLATE NOCASE AND accepted_at IS NULL ORDER BY created_at, id")
    .all(email.trim()) as never[];
  return rows.map((row) => store.invitations.record(row));
}

export function pendingInvitationFor(store: Store, databaseId: number, email: string): InvitationRecord | undefined {
  return pendingInvitations(store, email).find((invitation) => invitation.database_id === databaseId);
}

/** Makes the user a member of every database an invitation for their address names. */
export function acceptInvitations(store: Store, user: UserRecord, now: number): void {
  for (const invitation of pendingInvitations(store, user.email)) {
    const existing = store.memberships.find({ database_id: invitation.database_id, user_id: user.id });
    if (!existing) addMember(store, invitation.database_id, user.id, invitation.role, now);
    store.invitations.update(invitation.id, { accepted_at: now });
  }
}

/** The account an invited address signs in to, created now; undefined when nothing invites it. */
export function accountFromInvitation(store: Store, email: string, now: number): UserRecord | undefined {
  const invitations = pendingInvitations(store, email);
  if (invitations.length === 0) return undefined;
  const user = store.users.insert({ id: store.nextId(), name: "", email: invitations[0]!.email, created_at: now });
  acceptInvitations(store, user, now);
  return user;
}
