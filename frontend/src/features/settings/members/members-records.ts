// The members answer as the page reads it, and the texts that depend on it.
import type { InvitationAnswer } from "@/api/records";

export interface Membership {
  id: number;
  role: string;
  user: { name: string; email: string };
}

export interface DatabaseInvitation {
  id: number;
  email: string;
  invited_by: { name: string } | null;
}

export interface MembersList {
  members: Membership[];
  invitations: DatabaseInvitation[];
}

/** The name to show for a member: the e-mail address when the account has no name yet. */
export function displayName(user: { name: string; email: string }): string {
  return user.name.trim() === "" ? user.email : user.name;
}

/** The flash after an invitation, by what the service did. */
export function inviteFlash(answer: InvitationAnswer, sent: string): { title: string; description: string } {
  const textOr = (value: unknown) => (typeof value === "string" && value !== "" ? value : sent);
  if (answer.status === "member_added") {
    const user = (answer.member as { user?: { email?: unknown } } | null | undefined)?.user;
    return { title: "Added member", description: textOr(user?.email) };
  }
  const invitation = answer.invitation as { email?: unknown } | null | undefined;
  return { title: "Invitation sent", description: textOr(invitation?.email) };
}
