import { useState } from "react";
import { useLastValue } from "./use-last-value";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "lucide-react";
import { identitiesApi } from "@/api/account";
import { ApiError } from "@/api/errors";
import type { Identity } from "@/api/records";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { formatTimestamp } from "./format";
import { apiErrorText } from "./passkey-credential";
import { ProviderMark, providerLabel } from "./provider-mark";
import { identitiesQuery } from "./queries";
import { identityKeys } from "@/lib/query-keys";
import { EmptyBox, SectionHeading } from "./section-heading";
import { byId, useGuardedRowMutation } from "@/lib/use-guarded-mutation";

export function linkedAccountErrorText(failure: unknown): string {
  if (failure instanceof ApiError) return apiErrorText(failure);
  if (failure instanceof Error) return failure.message;
  return "Something went wrong.";
}

function identityLine(identity: Identity): string {
  const used =
    identity.last_signed_in_at !== undefined && identity.last_signed_in_at !== null
      ? `Last used ${formatTimestamp(identity.last_signed_in_at)}`
      : `Linked ${formatTimestamp(identity.created_at)}`;
  return identity.email ? `${identity.email} · ${used}` : used;
}

/** The external sign-in accounts linked to the user. */
export function LinkedAccountsSection() {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const identities = useQuery(identitiesQuery());
  const [unlinking, setUnlinking] = useState<Identity | null>(null);
  // The confirmation keeps naming its record while it fades out.
  const shown = useLastValue(unlinking);
  const unlink = useGuardedRowMutation({
    mutationFn: (identity: Identity) => identitiesApi.destroy(identity.id),
    onSuccess: (_answer, identity) => {
      void queryClient.invalidateQueries({ queryKey: identityKeys.all });
      flash({ title: "Account unlinked", description: providerLabel(identity.provider) });
    },
  }, byId);

  return (
    <section aria-label="Linked accounts" className="flex flex-col gap-3">
      <SectionHeading
        icon={Link}
        title="Linked accounts"
        description="Sign in with Google or Apple by linking those accounts here."
      />
      {identities.isError ? <Notice tone="error">{linkedAccountErrorText(identities.error)}</Notice> : null}
      {identities.data && identities.data.identities.length === 0 ? (
        <EmptyBox>No linked accounts. Sign in with Google or Apple to link one.</EmptyBox>
      ) : null}
      {identities.data && identities.data.identities.length > 0 ? (
        <ul className="flex flex-col gap-2">
          {identities.data.identities.map((identity) => (
            <li key={identity.id} className="flex items-center gap-3 rounded-lg border px-3 py-2">
              <ProviderMark provider={identity.provider} />
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-medium">{providerLabel(identity.provider)}</p>
                <p className="truncate text-xs text-muted-foreground">{identityLine(identity)}</p>
              </div>
              <Button variant="outline" size="sm" disabled={unlink.running.size > 0} onClick={() => setUnlinking(identity)}>
                Unlink
              </Button>
            </li>
          ))}
        </ul>
      ) : null}
      {unlink.error !== null ? <Notice tone="error">{linkedAccountErrorText(unlink.error)}</Notice> : null}
      <ConfirmDialog
        open={unlinking !== null}
        onOpenChange={(open) => {
          if (!open) setUnlinking(null);
        }}
        title="Unlink this account?"
        description={
          <>
            You won't be able to sign in with{" "}
            <strong className="font-medium text-foreground">{shown ? providerLabel(shown.provider) : ""}</strong>{" "}
            until you link it again. Email codes and passkeys still work.
          </>
        }
        confirmLabel="Unlink"
        tone="destructive"
        busy={unlink.running.size > 0}
        onConfirm={() => {
          if (unlinking) {
            unlink.reset();
            unlink.mutate(unlinking);
          }
        }}
      />
    </section>
  );
}
