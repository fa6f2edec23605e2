import { useRef, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { membersApi } from "@/api/databases";
import { errorText } from "@/api/errors";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Drawer } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { useFieldFocus } from "../use-field-focus";
import { inviteFlash } from "./members-records";
import { memberKeys } from "@/lib/query-keys";
import { useOnOpening } from "@/lib/use-on-opening";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";

export interface InviteMemberDrawerProps {
  databaseId: number;
  open: boolean;
  onClose: () => void;
}

export function InviteMemberDrawer({ databaseId, open, onClose }: InviteMemberDrawerProps) {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const [email, setEmail] = useState("");
  const [error, setError] = useState<string | null>(null);
  const emailRef = useRef<HTMLInputElement>(null);
  useFieldFocus(emailRef, open);
  useOnOpening(open, () => {
    setEmail("");
    setError(null);
  });

  const invite = useGuardedMutation({
    mutationFn: (address: string) => membersApi.invite(databaseId, address),
    onSuccess: (answer, address) => {
      void queryClient.invalidateQueries({ queryKey: memberKeys.list(databaseId) });
      flash(inviteFlash(answer, address));
      onClose();
    },
    onError: (failure) => setError(errorText(failure, "Couldn't invite that email address.")),
  });

  const trimmed = email.trim();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (trimmed === "" || invite.isPending) return;
    setError(null);
    invite.mutate(trimmed);
  };

  return (
    <Drawer
      open={open}
      onOpenChange={(next) => (next ? undefined : onClose())}
      title="Invite member"
      description="Existing users get access immediately. New users receive an invitation email."
      footer={
        <>
          <Button type="button" variant="outline" disabled={invite.isPending} onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" form="member-invite-form" disabled={trimmed === ""} loading={invite.isPending}>
            {invite.isPending ? "Inviting..." : "Send invite"}
          </Button>
        </>
      }
    >
      <form id="member-invite-form" onSubmit={submit} className="flex flex-col gap-4">
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="member-email">Email address</Label>
          <Input
            ref={emailRef}
            id="member-email"
            type="email"
            value={email}
            onChange={(event) => setEmail(event.target.value)}
            placeholder="jordan@example.com"
            required
          />
        </div>
        {error !== null ? <Notice tone="error">{error}</Notice> : null}
      </form>
    </Drawer>
  );
}
