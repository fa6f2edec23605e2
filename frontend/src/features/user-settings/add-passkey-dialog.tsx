import { useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { passkeysApi } from "@/api/account";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { useFlash } from "@/components/ui/flash";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { createPasskeyCredential, passkeyErrorText } from "./passkey-credential";
import { passkeyKeys } from "@/lib/query-keys";

export const PASSKEY_NAME_MAX = 60;

export function AddPasskeyDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const [name, setName] = useState("");
  const [errorText, setErrorText] = useState<string | null>(null);
  const register = useGuardedMutation({
    mutationFn: async (trimmed: string) => {
      const { challenge } = await passkeysApi.registerStart();
      const credential = await createPasskeyCredential(challenge.options);
      return (await passkeysApi.registerComplete({ name: trimmed, challenge_token: challenge.challenge_token, credential })).passkey;
    },
    onSuccess: (passkey) => {
      void queryClient.invalidateQueries({ queryKey: passkeyKeys.all });
      flash({ title: "Passkey added", description: passkey.name });
      setName("");
      setErrorText(null);
      onOpenChange(false);
    },
    onError: (failure) => setErrorText(passkeyErrorText(failure)),
  });
  const registering = register.isPending;

  // While registering, requests to close are ignored; closing clears the name and the error.
  const requestOpenChange = (next: boolean) => {
    if (!next && registering) return;
    if (!next) {
      setName("");
      setErrorText(null);
    }
    onOpenChange(next);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (registering) return;
    setErrorText(null);
    const trimmed = name.trim();
    if (trimmed === "") {
      setErrorText("Give the passkey a name so you can recognise it later.");
      return;
    }
    register.mutate(trimmed);
  };

  return (
    <Dialog open={open} onOpenChange={requestOpenChange}>
      <DialogContent>
        <form className="grid gap-4" onSubmit={submit}>
          <DialogHeader>
            <DialogTitle>Add a passkey</DialogTitle>
            <DialogDescription>
              You'll be prompted to confirm with your device's authenticator. The name is just so you can tell this
              passkey apart from your others.
            </DialogDescription>
          </DialogHeader>
          <div className="flex flex-col gap-2">
            <Label htmlFor="add-passkey-name">Name</Label>
            <Input
              id="add-passkey-name"
              value={name}
              placeholder="e.g. MacBook Touch ID"
              maxLength={PASSKEY_NAME_MAX}
              required
              autoFocus
              disabled={registering}
              onChange={(event) => setName(event.target.value)}
            />
          </div>
          {errorText !== null ? <Notice tone="error">{errorText}</Notice> : null}
          <DialogFooter>
            <Button type="submit" loading={registering} disabled={name.trim() === ""}>
              {registering ? "Waiting…" : "Add passkey"}
            </Button>
            <Button type="button" variant="outline" disabled={registering} onClick={() => requestOpenChange(false)}>
              Cancel
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
