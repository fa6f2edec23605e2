import { useCallback, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { MailPlus } from "lucide-react";
import { membersApi } from "@/api/databases";
import { errorText } from "@/api/errors";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { useFlash } from "@/components/ui/flash";
import { PageLoader } from "@/components/ui/page-loader";
import { useDatabase } from "@/features/database-shell/database-context";
import { usePageTitle } from "@/lib/page-title";
import { useKeyboardShortcut } from "@/lib/use-keyboard-shortcut";
import { useLastValue } from "./use-last-value";
import { InvitationList } from "./members/invitation-list";
import { InviteMemberDrawer } from "./members/invite-member-drawer";
import { MemberList } from "./members/member-list";
import { displayName, type DatabaseInvitation, type Membership, type MembersList } from "./members/members-records";
import { byId, useGuardedRowMutation } from "@/lib/use-guarded-mutation";
import { memberKeys } from "@/lib/query-keys";

type Confirmation =
  | { mode: "closed" }
  | { mode: "remove"; member: Membership }
  | { mode: "cancel"; invitation: DatabaseInvitation };

export function MembersPage() {
  const database = useDatabase();
  const isOwner = database.role === "owner";
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  usePageTitle(`Members · ${database.name}`);
  const [inviteOpen, setInviteOpen] = useState(false);
  const [confirmation, setConfirmation] = useState<Confirmation>({ mode: "closed" });
  const key = memberKeys.list(database.id);
  const members = useQuery({
    queryKey: key,
    queryFn: async () => (await membersApi.list(database.id)) as unknown as MembersList,
    enabled: isOwner,
  });
  const openInvite = useCallback(() => setInviteOpen(true), []);
  useKeyboardShortcut("n", openInvite, {
    shift: true,
    disabled: !isOwner || inviteOpen || confirmation.mode !== "closed",
  });

  const invalidate = () => queryClient.invalidateQueries({ queryKey: key });
  // Per record: a removal under way never holds back one of another member.
  const remove = useGuardedRowMutation({
    mutationFn: (member: Membership) => membersApi.remove(member.id),
    onSuccess: (_answer, member) => {
      void invalidate();
      flash({ title: "Removed member", description: member.user.email });
    },
    onError: (error) =>
      flash({ tone: "error", title: "Couldn't remove member", description: errorText(error, "Please try again.") }),
  }, byId);
  const cancel = useGuardedRowMutation({
    mutationFn: (invitation: DatabaseInvitation) => membersApi.cancelInvitation(invitation.id),
    onSuccess: (_answer, invitation) => {
      void invalidate();
      flash({ title: "Cancelled invitation", description: invitation.email });
    },
    onError: (error) =>
      flash({ tone: "error", title: "Couldn't cancel invitation", description: errorText(error, "Please try again.") }),
  }, byId);

  const closeConfirmation = () => setConfirmation({ mode: "closed" });
  // The closing dialog keeps its texts while it fades out.
  const shown = useLastValue(confirmation.mode === "closed" ? null : confirmation) ?? confirmation;
  const confirm = () => {
    if (confirmation.mode === "remove") remove.mutate(confirmation.member);
    else if (confirmation.mode === "cancel") cancel.mutate(confirmation.invitation);
  };

  return (
    <div className="mx-auto flex w-full max-w-5xl flex-col gap-5">
      <header className="flex flex-col gap-3 sm:flex-row sm:items-start">
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <h1 className="font-heading text-2xl font-semibold tracking-[-0.02em]">Members</h1>
          <p className="text-sm break-words text-muted-foreground">
            Invite people into {database.name} and remove access when it is no longer needed.
          </p>
        </div>
        {isOwner ? (
          <Button onClick={openInvite} className="self-start">
            <MailPlus aria-hidden="true" data-icon="inline-start" />
            Invite member
          </Button>
        ) : null}
      </header>
      {!isOwner ? (
        <Notice tone="warning" title="Owner access required">
          Only database owners can manage members and pending invitations.
        </Notice>
      ) : members.isPending ? (
        <Card>
          <PageLoader label="Loading members..." />
        </Card>
      ) : members.isError ? (
        <Notice tone="error" title="Couldn't load members">
          {errorText(members.error, "Try refreshing the page.")}
        </Notice>
      ) : (
        <div className="grid gap-5 lg:grid-cols-[1.2fr_1fr] lg:items-start">
          <MemberList
            members={members.data.members}
            busyMemberIds={remove.running}
            onRemove={(member) => setConfirmation({ mode: "remove", member })}
          />
          <InvitationList
            invitations={members.data.invitations}
            busyInvitationIds={cancel.running}
            onCancel={(invitation) => setConfirmation({ mode: "cancel", invitation })}
          />
        </div>
      )}
      {isOwner ? <InviteMemberDrawer databaseId={database.id} open={inviteOpen} onClose={() => setInviteOpen(false)} /> : null}
      <ConfirmDialog
        open={confirmation.mode !== "closed"}
        onOpenChange={(open) => (open ? undefined : closeConfirmation())}
        tone="destructive"
        title={
          shown.mode === "remove"
            ? `Remove ${displayName(shown.member.user)}?`
            : shown.mode === "cancel"
              ? `Cancel invitation for ${shown.invitation.email}?`
              : ""
        }
        description={
          shown.mode === "remove"
            ? "They will lose access to this database immediately. Existing database data will stay in place."
            : "The email address will no longer receive access after signing in."
        }
        confirmLabel={shown.mode === "remove" ? "Remove member" : "Cancel invitation"}
        onConfirm={confirm}
      />
    </div>
  );
}
