// Create and edit drawers of the typed lists (owners, assignees, sources). Sources add their logo
// through `extension`.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { errorText } from "@/api/errors";
import { Button } from "@/components/ui/button";
import { ConfirmDialog, Drawer } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { CANNOT_UNDO, deleteTitle } from "../settings-list";
import { useFieldFocus } from "../use-field-focus";
import { useLastValue } from "../use-last-value";
import {
  typeForCreate,
  typeForUpdate,
  typeOptionsWith,
  type TypedListClient,
  type TypedListTexts,
  type TypedProps,
  type TypedRecord,
} from "./typed-config";
import { TypedFields } from "./typed-fields";
import { useOnOpening } from "@/lib/use-on-opening";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { referenceListKeys, type ReferenceListName } from "@/lib/query-keys";

/** Extra fields of a drawer's form and what they add to its write. */
export interface DrawerExtension {
  fields: ReactNode;
  /** The submit button is disabled. */
  blocked: boolean;
  /** Why a save cannot run now, or null. */
  check: () => string | null;
  /** Members added to `properties`. */
  props: () => Partial<TypedProps>;
  /** The extension holds a change of its own (a save then sends the update). */
  changed: boolean;
}

interface CommonProps<R extends TypedRecord> {
  api: TypedListClient<R>;
  texts: TypedListTexts<R>;
  databaseId: number;
  listKey: ReferenceListName;
  onClose: () => void;
  extension?: DrawerExtension | undefined;
}

function useInvalidate(listKey: ReferenceListName, databaseId: number) {
  const queryClient = useQueryClient();
  return () => void queryClient.invalidateQueries({ queryKey: referenceListKeys.list(listKey, databaseId), exact: true });
}

export function CreateTypedDrawer<R extends TypedRecord>({
  api,
  texts,
  databaseId,
  listKey,
  onClose,
  open,
  extension,
}: CommonProps<R> & { open: boolean }) {
  const { noun } = texts;
  const { flash } = useFlash();
  const invalidate = useInvalidate(listKey, databaseId);
  const [name, setName] = useState("");
  const [type, setType] = useState("");
  const [error, setError] = useState<string | null>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  useFieldFocus(nameRef, open);
  useOnOpening(open, () => {
    setName("");
    setType("");
    setError(null);
  });

  const create = useGuardedMutation({
    mutationFn: (props: TypedProps) => api.create(databaseId, props),
    onSuccess: (_answer, props) => {
      invalidate();
      flash({ title: `Created ${noun}`, description: props.name });
      onClose();
    },
    onError: (failure) => setError(errorText(failure, `Couldn't create ${noun}.`)),
  });

  const trimmed = name.trim();
  const submit = () => {
    if (create.isPending) return;
    setError(null);
    if (trimmed === "") return setError(texts.enterName);
    const blocked = extension?.check() ?? null;
    if (blocked !== null) return setError(blocked);
    create.mutate({ name: trimmed, ...typeForCreate(type), ...extension?.props() });
  };
  const formId = `create-${noun}-form`;

  return (
    <Drawer
      open={open}
      onOpenChange={(next) => (next ? undefined : onClose())}
      title={`New ${noun}`}
      description={texts.createDescription}
      footer={
        <>
          <Button type="button" variant="outline" disabled={create.isPending} onClick={onClose}>
            Cancel
          </Button>
          <Button
            type="submit"
            form={formId}
            disabled={trimmed === "" || (extension?.blocked ?? false)}
            loading={create.isPending}
          >
            {create.isPending ? "Creating..." : `Create ${noun}`}
          </Button>
        </>
      }
    >
      <TypedFields
        formId={formId}
        idPrefix={`create-${noun}`}
        name={name}
        onName={setName}
        type={type}
        onType={setType}
        namePlaceholder={texts.namePlaceholder}
        typeOptions={texts.typeOptions}
        nameRef={nameRef}
        error={error}
        onSubmit={submit}
      >
        {extension?.fields}
      </TypedFields>
    </Drawer>
  );
}

export function EditTypedDrawer<R extends TypedRecord>({
  api,
  texts,
  databaseId,
  listKey,
  onClose,
  record,
  extension,
  onRecordChange,
}: CommonProps<R> & { record: R | null; onRecordChange?: (record: R | null) => void }) {
  const { noun } = texts;
  const { flash } = useFlash();
  const invalidate = useInvalidate(listKey, databaseId);
  const open = record !== null;
  const shown = useLastValue(record);
  const [name, setName] = useState("");
  const [type, setType] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const rememberedId = useRef<number | null>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  useFieldFocus(nameRef, open);
  const recordChange = useRef(onRecordChange);
  recordChange.current = onRecordChange;

  useEffect(() => {
    if (record === null) {
      rememberedId.current = null;
      return;
    }
    if (rememberedId.current === record.id) return;
    rememberedId.current = record.id;
    setName(record.name);
    setType(record.type ?? "");
    setError(null);
    setConfirming(false);
    recordChange.current?.(record);
  }, [record]);

  const save = useGuardedMutation({
    mutationFn: ({ id, props }: { id: number; props: TypedProps }) => api.update(id, props),
    onSuccess: (_answer, { props }) => {
      invalidate();
      flash({ title: `Saved ${noun}`, description: props.name });
      onClose();
    },
    onError: (failure) => setError(errorText(failure, `Couldn't update ${noun}.`)),
  });
  const destroy = useGuardedMutation({
    mutationFn: (target: R) => api.destroy(target.id),
    onSuccess: (_answer, target) => {
      invalidate();
      flash({ title: `Deleted ${noun}`, description: target.name });
      onClose();
    },
    onError: (failure) => setError(errorText(failure, `Couldn't delete ${noun}.`)),
  });

  const busy = save.isPending || destroy.isPending;
  const trimmed = name.trim();
  const submit = () => {
    if (busy) return;
    setError(null);
    if (record === null) return setError(texts.chooseToUpdate);
    if (trimmed === "") return setError(texts.enterName);
    const chosenType = type === "" ? null : type;
    if (trimmed === record.name && chosenType === record.type && !(extension?.changed ?? false)) {
      onClose();
      return;
    }
    const blocked = extension?.check() ?? null;
    if (blocked !== null) return setError(blocked);
    save.mutate({ id: record.id, props: { name: trimmed, ...typeForUpdate(type), ...extension?.props() } });
  };
  const remove = () => {
    if (record === null) return setError(texts.chooseToDelete);
    destroy.mutate(record);
  };
  const formId = `edit-${noun}-form`;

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
            <Button
              type="submit"
              form={formId}
              disabled={busy || trimmed === "" || (extension?.blocked ?? false)}
              loading={save.isPending}
            >
              {save.isPending ? "Saving..." : "Save changes"}
            </Button>
          </>
        }
      >
        <TypedFields
          formId={formId}
          idPrefix={`edit-${noun}`}
          name={name}
          onName={setName}
          type={type}
          onType={setType}
          namePlaceholder={texts.namePlaceholder}
          typeOptions={typeOptionsWith(texts.typeOptions, shown?.type ?? null)}
          nameRef={nameRef}
          error={error}
          onSubmit={submit}
        >
          {extension?.fields}
        </TypedFields>
      </Drawer>
      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        tone="destructive"
        title={deleteTitle(noun, shown?.name)}
        description={shown ? texts.deleteDescription(shown) : CANNOT_UNDO}
        confirmLabel={destroy.isPending ? "Deleting..." : `Delete ${noun}`}
        busy={destroy.isPending}
        onConfirm={remove}
      />
    </>
  );
}
