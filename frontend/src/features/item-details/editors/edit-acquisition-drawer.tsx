import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Trash2 } from "lucide-react";
import { acquisitionApi, type AcquisitionProps } from "@/api/item-records";
import type { EntityRef, Item } from "@/api/records";
import { DatePicker } from "@/components/inputs/date-picker";
import { EntityPicker } from "@/components/inputs/entity-picker";
import { Button } from "@/components/ui/button";
import { useFlash } from "@/components/ui/flash";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import type { ItemEditorProps } from "./editor-props";
import { EditorDrawer } from "./editor-drawer";
import { referenceListQuery } from "./reference-queries";
import { pickerPlaceholder, refOf } from "./refs";
import { useEditorReset } from "./use-editor-reset";
import { useEditorSave } from "./use-editor-save";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { referenceListKeys } from "@/lib/query-keys";

export interface AcquisitionFields {
  type: EntityRef;
  source: EntityRef;
  date: string;
  cost: string;
  reference: string;
  notes: string;
}

export function acquisitionFieldsOf(item: Item): AcquisitionFields {
  const a = item.acquisition;
  const text = (value: string | number | null | undefined) => (value === null || value === undefined ? "" : String(value));
  return {
    type: refOf(a?.acquisition_type),
    source: refOf(a?.source),
    date: text(a?.date),
    cost: text(a?.cost),
    reference: text(a?.reference),
    notes: text(a?.notes),
  };
}

/** The type and source, and each other field only when it holds something, as entered. */
export function acquisitionBody(fields: AcquisitionFields): AcquisitionProps {
  if (fields.type === null) throw new Error("Choose an acquisition type.");
  if (fields.source === null) throw new Error("Choose a source.");
  const body: AcquisitionProps = { acquisition_type: fields.type, source: fields.source };
  if (fields.date !== "") body.date = fields.date;
  if (fields.cost !== "") body.cost = fields.cost;
  if (fields.reference !== "") body.reference = fields.reference;
  if (fields.notes !== "") body.notes = fields.notes;
  return body;
}

export function EditAcquisitionDrawer({ item, open, onClose, onSaved }: ItemEditorProps) {
  const db = item.database.id;
  const { flash } = useFlash();
  const [fields, setFields] = useState<AcquisitionFields>(() => acquisitionFieldsOf(item));
  const types = useQuery(referenceListQuery("acquisition-types", db, open));
  const sources = useQuery(referenceListQuery("sources", db, open));
  const save = useEditorSave({
    save: async () => acquisitionApi.upsert(item.id, acquisitionBody(fields)),
    invalidate: [referenceListKeys.list("acquisition-types", db), referenceListKeys.list("sources", db)],
    flashTitle: "Updated acquisition",
    onSaved,
    onClose,
  });
  const remove = useGuardedMutation({
    mutationFn: () => acquisitionApi.destroy(item.id),
    onSuccess: () => {
      onSaved();
      flash({ title: "Removed acquisition" });
      onClose();
    },
  });
  useEditorReset(open, item, () => {
    setFields(acquisitionFieldsOf(item));
    save.reset();
    remove.reset();
  });
  const set = (change: Partial<AcquisitionFields>) => setFields((current) => ({ ...current, ...change }));
  const busy = save.isPending || remove.isPending;

  return (
    <EditorDrawer
      open={open}
      onClose={onClose}
      title="Edit acquisition"
      description="Where and how this item was acquired."
      width="md"
      formId="item-acquisition-form"
      onSubmit={() => save.mutate()}
      saving={busy}
      submitDisabled={fields.type === null || fields.source === null}
      error={save.error ?? remove.error}
      errorFallback="Couldn't update acquisition."
      footerStart={
        item.acquisition ? (
          <Button type="button" variant="destructive" loading={remove.isPending} disabled={save.isPending} onClick={() => remove.mutate()}>
            <Trash2 aria-hidden="true" />
            Remove
          </Button>
        ) : null
      }
    >
      <EntityPicker
        label="Acquisition type"
        options={types.data ?? []}
        value={fields.type}
        onChange={(type) => set({ type })}
        placeholder={pickerPlaceholder(types.isPending, "Search or add a type")}
      />
      <EntityPicker
        label="Source"
        options={sources.data ?? []}
        value={fields.source}
        onChange={(source) => set({ source })}
        placeholder={pickerPlaceholder(sources.isPending, "Search or add a source")}
      />
      <div className="grid gap-1.5">
        <Label htmlFor="acquisition-date-edit">Date</Label>
        <DatePicker id="acquisition-date-edit" value={fields.date} onChange={(date) => set({ date })} />
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="acquisition-cost-edit">Cost</Label>
        <Input id="acquisition-cost-edit" type="number" min={0} step="0.01" value={fields.cost} onChange={(e) => set({ cost: e.target.value })} />
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="acquisition-reference-edit">Reference</Label>
        <Input id="acquisition-reference-edit" value={fields.reference} onChange={(e) => set({ reference: e.target.value })} />
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="acquisition-notes-edit">Notes</Label>
        <Input id="acquisition-notes-edit" value={fields.notes} onChange={(e) => set({ notes: e.target.value })} />
      </div>
    </EditorDrawer>
  );
}
