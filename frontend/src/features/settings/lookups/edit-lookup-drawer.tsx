import { useEffect, useRef, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { serviceErrorText } from "@/api/errors";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { ConfirmDialog, Drawer } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { CANNOT_UNDO, deleteTitle } from "../settings-list";
import { useFieldFocus } from "../use-field-focus";
import { useLastValue } from "../use-last-value";
import { MAX_LOOKUP_NAME } from "./create-lookup-drawer";
import type { LookupListApi, LookupRecord } from "./lookup-api";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { referenceListKeys, type ReferenceListName } from "@/lib/query-keys";

export interface EditLookupDrawerProps<R extends LookupRecord> {
  api: LookupListApi<R>;
  record: R | null;
  onClose: () => void;
  databaseId: number;
  queryKey: ReferenceListName;
  noun: string;
  deleteDescription?: ((record: R) => string) | undefined;
}

export function EditLookupDrawer<R extends LookupRecord>({
  api,
  record,
  onClose,
  databaseId,
  queryKey,
  noun,
  deleteDescription,
}: EditLookupDrawerProps<R>) {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const open = record !== null;
  // The drawer keeps showing its record while it slides out.
  const shown = useLastValue(record);
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const rememberedId = useRef<number | null>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  useFieldFocus(nameRef, open);

  useEffect(() => {
    if (record === null) {
      rememberedId.current = null;
      return;
    }
    if (rememberedId.current === record.id) return;
    rememberedId.current = record.id;
    setName(record.name);
    setError(null);
    setConfirming(false);
  }, [record]);

  const invalidate = () =>
    void queryClient.invalidateQueries({ queryKey: referenceListKeys.list(queryKey, databaseId), exact: true });
  const save = useGuardedMutation({
    mutationFn: ({ id, trimmed }: { id: number; trimmed: string }) => api.update(id, { name: trimmed }),
    onSuccess: (_answer, { trimmed }) => {
      invalidate();
      flash({ title: `Saved ${noun}`, description: trimmed });
      onClose();
    },
    onError: (failure) => setError(serviceErrorText(failure, `Couldn't update ${noun}.`)),
  });
  const destroy = useGuardedMutation({
    mutationFn: (target: R) => api.destroy(target.id),
    onSuccess: (_answer, target) => {
      invalidate();
      flash({ title: `Deleted ${noun}`, description: target.name });
      onClose();
    },
    onError: (failure) => setError(serviceErrorText(failure, `Couldn't delete ${noun}.`)),
  });

  const busy = save.isPending || destroy.isPending;
  const trimmed = name.trim();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (record === null || trimmed === "" || busy) return;
    setError(null);
    if (trimmed === record.name) {
      onClose();
      return;
    }
    save.mutate({ id: record.id, trimmed });
  };
  const formId = `edit-${queryKey}-form`;

  return (
    <>
      <Drawer
        open={open}
        onOpenChange={(next) => (next ? undefined : onClose())}
        title={`Edit ${noun}`}
        description={shown ? `Editing "${shown.name}".` : undefined}
        footer={
          <>
            <Button
              type="button"
              variant="ghost"
              className="text-destructive hover:bg-destructive/10 hover:text-destructive sm:mr-auto"
              disabled={busy}
              loading={destroy.isPending}
              onClick={() => setConfirming(true)}
            >
              {destroy.isPending ? "Deleting..." : "Delete"}
            </Button>
            <Button type="button" variant="outline" disabled={busy} onClick={onClose}>
              Cancel
            </Button>
            <Button type="submit" form={formId} disabled={busy || trimmed === ""} loading={save.isPending}>
              {save.isPending ? "Saving..." : "Save changes"}
            </Button>
          </>
        }
      >
        <form id={formId} onSubmit={submit} className="flex flex-col gap-4">
          <div className="flex flex-col gap-1.5">
            <Label htmlFor={`edit-${queryKey}-name`}>Name</Label>
            <Input
              ref={nameRef}
              id={`edit-${queryKey}-name`}
              value={name}
              onChange={(event) => setName(event.target.value)}
              required
              maxLength={MAX_LOOKUP_NAME}
            />
          </div>
          {error !== null ? <Notice tone="error">{error}</Notice> : null}
        </form>
      </Drawer>
      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        tone="destructive"
        title={deleteTitle(noun, shown?.name)}
        description={shown && deleteDescription ? deleteDescription(shown) : CANNOT_UNDO}
        confirmLabel={destroy.isPending ? "Deleting..." : `Delete ${noun}`}
        busy={destroy.isPending}
        onConfirm={() => {
          if (record !== null) destroy.mutate(record);
        }}
      />
    </>
  );
}
