import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { itemsApi } from "@/api/catalogue";
import type { EntityRef, Item } from "@/api/records";
import { EntityPicker } from "@/components/inputs/entity-picker";
import type { ItemEditorProps } from "./editor-props";
import { EditorDrawer } from "./editor-drawer";
import { referenceListQuery } from "./reference-queries";
import { pickerPlaceholder, refOf } from "./refs";
import { useEditorReset } from "./use-editor-reset";
import { useEditorSave } from "./use-editor-save";
import { referenceListKeys, type ReferenceListName } from "@/lib/query-keys";

export interface TrackingFields {
  status: EntityRef;
  condition: EntityRef;
  location: EntityRef;
  owner: EntityRef;
  assignee: EntityRef;
}

export const trackingFieldsOf = (item: Item): TrackingFields => ({
  status: refOf(item.status),
  condition: refOf(item.condition),
  location: refOf(item.location),
  owner: refOf(item.owner),
  assignee: refOf(item.assignee),
});

const PICKERS: { key: keyof TrackingFields; list: ReferenceListName; label: string; placeholder: string }[] = [
  { key: "status", list: "statuses", label: "Status", placeholder: "Search or add a status" },
  { key: "condition", list: "conditions", label: "Condition", placeholder: "Search or add a condition" },
  { key: "location", list: "locations", label: "Location", placeholder: "Search or add a location" },
  { key: "owner", list: "owners", label: "Owner", placeholder: "Search or add an owner" },
  { key: "assignee", list: "assignees", label: "Assignee", placeholder: "Search or add an assignee" },
];

function TrackingPicker({ db, open, spec, value, onChange }: {
  db: number;
  open: boolean;
  spec: (typeof PICKERS)[number];
  value: EntityRef;
  onChange: (value: EntityRef) => void;
}) {
  const list = useQuery(referenceListQuery(spec.list, db, open));
  return (
    <EntityPicker
      label={spec.label}
      options={(list.data as { id: number; name: string }[] | undefined) ?? []}
      value={value}
      onChange={onChange}
      placeholder={pickerPlaceholder(list.isPending, spec.placeholder)}
    />
  );
}

export function EditTrackingDrawer({ item, open, onClose, onSaved }: ItemEditorProps) {
  const db = item.database.id;
  const [fields, setFields] = useState<TrackingFields>(() => trackingFieldsOf(item));
  const save = useEditorSave({
    // All five, so a cleared picker removes its relation.
    save: () => itemsApi.update(item.id, { ...fields }),
    invalidate: PICKERS.map((spec) => referenceListKeys.list(spec.list, db)),
    flashTitle: "Updated item tracking",
    onSaved,
    onClose,
  });
  useEditorReset(open, item, () => {
    setFields(trackingFieldsOf(item));
    save.reset();
  });
  return (
    <EditorDrawer
      open={open}
      onClose={onClose}
      title="Edit tracking"
      description="Status, condition, location, owner, and assignee."
      width="md"
      formId="item-tracking-form"
      onSubmit={() => save.mutate()}
      saving={save.isPending}
      error={save.error}
      errorFallback="Couldn't update item."
    >
      {PICKERS.map((spec) => (
        <TrackingPicker
          key={spec.key}
          db={db}
          open={open}
          spec={spec}
          value={fields[spec.key]}
          onChange={(value) => setFields((current) => ({ ...current, [spec.key]: value }))}
        />
      ))}
    </EditorDrawer>
  );
}
