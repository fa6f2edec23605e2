import { Trash2, UserRound } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";
import { displayName, type Membership } from "./members-records";

export interface MemberListProps {
  members: Membership[];
  /** The members whose removal is under way. */
  busyMemberIds: ReadonlySet<number>;
  onRemove: (member: Membership) => void;
}

export function MemberList({ members, busyMemberIds, onRemove }: MemberListProps) {
  return (
    <Card className="min-w-0">
      <CardHeader>
        <CardTitle>Current access</CardTitle>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col divide-y" aria-label="Current access">
          {members.map((member) => (
            <li key={member.id} className="flex items-center gap-3 py-2.5">
              <span className="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted text-muted-foreground">
                <UserRound aria-hidden="true" className="size-4" />
              </span>
              <span className="flex min-w-0 flex-1 flex-col">
                <span className="truncate text-sm font-medium">{displayName(member.user)}</span>
                <span className="truncate text-xs text-muted-foreground">{member.user.email}</span>
              </span>
              <Badge variant={member.role === "owner" ? "soft-primary" : "soft-accent"}>{member.role}</Badge>
              {member.role === "owner" ? null : (
                <Button
                  variant="ghost"
                  size="icon-sm"
                  aria-label={`Remove ${member.user.email}`}
                  loading={busyMemberIds.has(member.id)}
                  onClick={() => onRemove(member)}
                >
                  {busyMemberIds.has(member.id) ? null : <Trash2 aria-hidden="true" />}
                </Button>
              )}
            </li>
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}
