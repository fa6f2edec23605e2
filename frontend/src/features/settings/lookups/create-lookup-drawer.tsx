import { useRef, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { serviceErrorText } from "@/api/errors";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Drawer } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { useFieldFocus } from "../use-field-focus";
import type { LookupListApi, LookupRecord } from "./lookup-api";
import { useOnOpening } from "@/lib/use-on-opening";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { referenceListKeys, type ReferenceListName } from "@/lib/query-keys";

export const MAX_LOOKUP_NAME = 100;

export interface CreateLookupDrawerProps<R extends LookupRecord> {
  api: LookupListApi<R>;
  open: boolean;
  onClose: () => void;
  databaseId: number;
  queryKey: ReferenceListName;
  noun: string;
  description: string;
  placeholder: string;
}

export function CreateLookupDrawer<R extends LookupRecord>({
  api,
  open,
  onClose,
  databaseId,
  queryKey,
  noun,
  description,
  placeholder,
}: CreateLookupDrawerProps<R>) {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  useFieldFocus(nameRef, open);
  useOnOpening(open, () => {
    setName("");
    setError(null);
  });

  const create = useGuardedMutation({
    mutationFn: (trimmed: string) => api.create(databaseId, { name: trimmed }),
    onSuccess: (_answer, trimmed) => {
      void queryClient.invalidateQueries({ queryKey: referenceListKeys.list(queryKey, databaseId), exact: true });
      flash({ title: `Created ${noun}`, description: trimmed });
      onClose();
    },
    onError: (failure) => setError(serviceErrorText(failure, `Couldn't create ${noun}.`)),
  });

  const trimmed = name.trim();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (trimmed === "" || create.isPending) return;
    setError(null);
    create.mutate(trimmed);
  };
  const formId = `create-${queryKey}-form`;

  return (
    <Drawer
      open={open}
      onOpenChange={(next) => (next ? undefined : onClose())}
      title={`New ${noun}`}
      description={description}
      footer={
        <>
          <Button type="button" variant="outline" disabled={create.isPending} onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" form={formId} disabled={trimmed === ""} loading={create.isPending}>
            {create.isPending ? "Creating..." : `Create ${noun}`}
          </Button>
        </>
      }
    >
      <form id={formId} onSubmit={submit} className="flex flex-col gap-4">
        <div className="flex flex-col gap-1.5">
          <Label htmlFor={`create-${queryKey}-name`}>Name</Label>
          <Input
            ref={nameRef}
            id={`create-${queryKey}-name`}
            value={name}
            onChange={(event) => setName(event.target.value)}
            placeholder={placeholder}
            required
            maxLength={MAX_LOOKUP_NAME}
          />
        </div>
        {error !== null ? <Notice tone="error">{error}</Notice> : null}
      </form>
    </Drawer>
  );
}
