import { useQuery } from "@tanstack/react-query";
import { Plus, Trash2 } from "lucide-react";
import { warrantiesApi, type WarrantyProps } from "@/api/item-records";
import { DatePicker } from "@/components/inputs/date-picker";
import { EntityPicker } from "@/components/inputs/entity-picker";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import type { ItemEditorProps } from "./editor-props";
import { EditorDrawer } from "./editor-drawer";
import { referenceListQuery } from "./reference-queries";
import { pickerPlaceholder } from "./refs";
import { sendRowPlans } from "./row-requests";
import { Textarea } from "./textarea";
import { useEditorReset } from "./use-editor-reset";
import { useEditorSave } from "./use-editor-save";
import { countText, useRowEditor } from "./use-row-editor";
import { emptyWarrantyRow, shownRows, warrantyPlans, warrantyRowsOf } from "./warranty-rows";
import { referenceListKeys, statsKeys } from "@/lib/query-keys";

export function EditWarrantiesDrawer({ item, open, onClose, onSaved }: ItemEditorProps) {
  const db = item.database.id;
  const editor = useRowEditor(emptyWarrantyRow);
  const types = useQuery(referenceListQuery("warranty-types", db, open));
  const applicable = item.category?.warranty_applicable === true;
  const shown = shownRows(editor.rows);

  const save = useEditorSave({
    save: () =>
      sendRowPlans<WarrantyProps>(warrantyPlans(editor.rows, editor.progress), editor.progress, {
        create: (body) => warrantiesApi.create(item.id, body),
        update: (id, body) => warrantiesApi.update(id, body),
        destroy: (id) => warrantiesApi.destroy(id),
      }),
    invalidate: [referenceListKeys.list("warranty-types", db), statsKeys.show(db)],
    flashTitle: "Updated warranties",
    onSaved,
    onClose,
  });
  useEditorReset(open, item, () => {
    editor.reset(warrantyRowsOf(item));
    save.reset();
  });

  return (
    <EditorDrawer
      open={open}
      onClose={onClose}
      title="Edit warranties"
      description="Record coverage type, expiry date, cost and notes."
      width="2xl"
      formId="item-warranties-form"
      onSubmit={() => save.mutate()}
      saving={save.isPending}
      submitDisabled={shown.some((row) => row.warrantyType === null || row.expiresOn === "")}
      error={save.error}
      errorFallback="Couldn't update warranties."
    >
      {!applicable ? <Notice tone="warning">This item category does not support warranties.</Notice> : null}
      <div className="flex items-center justify-between gap-3">
        <p className="text-sm text-muted-foreground">{countText(shown.length, "warranty", "warranties", "No warranties yet.")}</p>
        <Button type="button" variant="outline" size="sm" disabled={!applicable} onClick={editor.add}>
          <Plus aria-hidden="true" />
          Add warranty
        </Button>
      </div>
      {shown.length === 0 ? (
        <div className="rounded-md border-2 border-dashed px-4 py-6 text-center text-sm">
          <p className="font-medium">No warranties yet.</p>
          <p className="mt-1 text-muted-foreground">Add warranty coverage when an item has a manufacturer, retailer or extended plan.</p>
        </div>
      ) : (
        <ul className="flex flex-col gap-3">
          {shown.map((row) => (
            <li key={row.id} className="flex flex-col gap-2 rounded-md border p-3" data-slot="warranty-row">
              <div className="grid gap-2 sm:grid-cols-[minmax(0,1fr)_10rem_7rem_auto] sm:items-start">
                <EntityPicker
                  label="Type"
                  hideLabel
                  options={types.data ?? []}
                  value={row.warrantyType}
                  onChange={(warrantyType) => editor.change(row.id, { warrantyType })}
                  placeholder={pickerPlaceholder(types.isPending, "Search or add a type")}
                  autoFocus={row.id === editor.focusRowId}
                />
                <DatePicker
                  id={`warranty-expires-${row.id}`}
                  aria-label="Expires"
                  placeholder="Expires"
                  value={row.expiresOn}
                  onChange={(expiresOn) => editor.change(row.id, { expiresOn })}
                />
                <Input
                  type="number"
                  min={0}
                  step="0.01"
                  aria-label="Cost"
                  placeholder="Cost"
                  value={row.cost}
                  onChange={(event) => editor.change(row.id, { cost: event.target.value })}
                />
                <Button type="button" variant="ghost" size="icon" aria-label="Remove warranty" onClick={() => editor.remove(row.id)}>
                  <Trash2 aria-hidden="true" />
                </Button>
              </div>
              <Label htmlFor={`warranty-notes-${row.id}`} className="sr-only">
                Notes
              </Label>
              <Textarea
                id={`warranty-notes-${row.id}`}
                rows={3}
                placeholder="Notes"
                value={row.notes}
                onChange={(event) => editor.change(row.id, { notes: event.target.value })}
              />
            </li>
          ))}
        </ul>
      )}
    </EditorDrawer>
  );
}
