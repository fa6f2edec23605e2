import { useState } from "react";
import { useLastValue } from "./use-last-value";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { KeyRound, Plus, Trash2 } from "lucide-react";
import { passkeysApi } from "@/api/account";
import type { Passkey } from "@/api/records";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { AddPasskeyDialog } from "./add-passkey-dialog";
import { formatTimestamp } from "./format";
import { passkeyErrorText, webAuthnAvailable } from "./passkey-credential";
import { passkeysQuery } from "./queries";
import { passkeyKeys } from "@/lib/query-keys";
import { EmptyBox, SectionHeading } from "./section-heading";
import { byId, useGuardedRowMutation } from "@/lib/use-guarded-mutation";

const TITLE = "Passkeys";
const DESCRIPTION = "Sign in without a code, using your device's biometrics or PIN.";

/** The user's passkeys (website only). */
export function PasskeysSection() {
  const [available] = useState(webAuthnAvailable);
  if (!available) {
    return (
      <section aria-label={TITLE} className="flex flex-col gap-3">
        <SectionHeading icon={KeyRound} title={TITLE} description={DESCRIPTION} />
        <Notice tone="info">
          This browser doesn't support passkeys. Try a recent version of Safari, Chrome, Edge, or Firefox on a device
          with a fingerprint reader, Face ID, or Windows Hello.
        </Notice>
      </section>
    );
  }
  return <PasskeyList />;
}

function PasskeyList() {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const passkeys = useQuery(passkeysQuery());
  const [adding, setAdding] = useState(false);
  const [removing, setRemoving] = useState<Passkey | null>(null);
  // The confirmation keeps naming its record while it fades out.
  const shown = useLastValue(removing);
  const remove = useGuardedRowMutation({
    mutationFn: (passkey: Passkey) => passkeysApi.destroy(passkey.id),
    onSuccess: (_answer, passkey) => {
      void queryClient.invalidateQueries({ queryKey: passkeyKeys.all });
      flash({ title: "Passkey removed", description: passkey.name });
    },
  }, byId);

  return (
    <section aria-label={TITLE} className="flex flex-col gap-3">
      <SectionHeading
        icon={KeyRound}
        title={TITLE}
        description={DESCRIPTION}
        action={
          <Button variant="outline" size="sm" onClick={() => setAdding(true)}>
            <Plus aria-hidden="true" data-icon="inline-start" />
            Add passkey
          </Button>
        }
      />
      {passkeys.isError ? <Notice tone="error">{passkeyErrorText(passkeys.error)}</Notice> : null}
      {passkeys.data && passkeys.data.passkeys.length === 0 ? (
        <EmptyBox>No passkeys yet. Add one to skip the email-code dance next time.</EmptyBox>
      ) : null}
      {passkeys.data && passkeys.data.passkeys.length > 0 ? (
        <ul className="flex flex-col gap-2">
          {passkeys.data.passkeys.map((passkey) => (
            <li key={passkey.id} className="flex items-center gap-3 rounded-lg border px-3 py-2">
              <KeyRound aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-medium">{passkey.name}</p>
                <p className="text-xs text-muted-foreground">
                  {passkey.last_used_at !== undefined && passkey.last_used_at !== null
                    ? `Last used ${formatTimestamp(passkey.last_used_at)}`
                    : `Added ${formatTimestamp(passkey.created_at)}`}
                </p>
              </div>
              <Button
                variant="ghost"
                size="icon-sm"
                aria-label={`Remove passkey ${passkey.name}`}
                disabled={remove.running.size > 0}
                onClick={() => setRemoving(passkey)}
              >
                <Trash2 aria-hidden="true" />
              </Button>
            </li>
          ))}
        </ul>
      ) : null}
      {remove.error !== null ? <Notice tone="error">{passkeyErrorText(remove.error)}</Notice> : null}
      <AddPasskeyDialog open={adding} onOpenChange={setAdding} />
      <ConfirmDialog
        open={removing !== null}
        onOpenChange={(open) => {
          if (!open) setRemoving(null);
        }}
        title="Remove passkey?"
        description={
          <>
            <strong className="font-medium text-foreground">{shown?.name}</strong> will no longer be accepted at
            sign-in. You can always add it again later.
          </>
        }
        confirmLabel="Remove passkey"
        tone="destructive"
        busy={remove.running.size > 0}
        onConfirm={() => {
          if (removing) {
            remove.reset();
            remove.mutate(removing);
          }
        }}
      />
    </section>
  );
}
