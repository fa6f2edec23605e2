import { Clock, X } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import type { DatabaseInvitation } from "./members-records";

export interface InvitationListProps {
  invitations: DatabaseInvitation[];
  /** The invitations whose cancellation is under way. */
  busyInvitationIds: ReadonlySet<number>;
  onCancel: (invitation: DatabaseInvitation) => void;
}

export function InvitationList({ invitations, busyInvitationIds, onCancel }: InvitationListProps) {
  return (
    <Card className="min-w-0">
      <CardHeader>
        <CardTitle>Pending invitations</CardTitle>
      </CardHeader>
      <CardContent>
        {invitations.length === 0 ? (
          <p className="text-sm text-muted-foreground">No pending invitations.</p>
        ) : (
          <ul className="flex flex-col divide-y" aria-label="Pending invitations">
            {invitations.map((invitation) => (
              <li key={invitation.id} className="flex items-center gap-3 py-2.5">
                <span className="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted text-muted-foreground">
                  <Clock aria-hidden="true" className="size-4" />
                </span>
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className="truncate text-sm font-medium">{invitation.email}</span>
                  <span className="truncate text-xs text-muted-foreground">
                    Invited by {invitation.invited_by?.name || "an owner"}
                  </span>
                </span>
                <Button
                  variant="ghost"
                  size="icon-sm"
                  aria-label={`Cancel invitation for ${invitation.email}`}
                  loading={busyInvitationIds.has(invitation.id)}
                  onClick={() => onCancel(invitation)}
                >
                  {busyInvitationIds.has(invitation.id) ? null : <X aria-hidden="true" />}
                </Button>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}
