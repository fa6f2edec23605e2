import { useEffect, useRef } from "react";
import { useQuery } from "@tanstack/react-query";
import { Plus, Trash2 } from "lucide-react";
import { identifiersApi, type IdentifierProps } from "@/api/item-records";
import { EntityPicker } from "@/components/inputs/entity-picker";
import { useScannerEnterGuard } from "@/components/inputs/scanner-enter-guard";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { matchesShortcut } from "@/lib/use-keyboard-shortcut";
import type { ItemEditorProps } from "./editor-props";
import { EditorDrawer } from "./editor-drawer";
import { emptyIdentifierRow, identifierPlans, identifierRowsOf } from "./identifier-rows";
import { referenceListQuery } from "./reference-queries";
import { pickerPlaceholder } from "./refs";
import { sendRowPlans } from "./row-requests";
import { useEditorReset } from "./use-editor-reset";
import { useEditorSave } from "./use-editor-save";
import { countText, useRowEditor } from "./use-row-editor";
import { shownRows } from "./warranty-rows";
import { referenceListKeys } from "@/lib/query-keys";

export function EditIdentifiersDrawer({ item, open, onClose, onSaved }: ItemEditorProps) {
  const db = item.database.id;
  const editor = useRowEditor(emptyIdentifierRow);
  const types = useQuery(referenceListQuery("identifier-types", db, open));
  const guardScannerEnter = useScannerEnterGuard();
  const shown = shownRows(editor.rows);

  const save = useEditorSave({
    save: () =>
      sendRowPlans<IdentifierProps>(identifierPlans(editor.rows, editor.progress), editor.progress, {
        create: (body) => identifiersApi.create(item.id, body),
        update: (id, body) => identifiersApi.update(id, body),
        destroy: (id) => identifiersApi.destroy(id),
      }),
    invalidate: [referenceListKeys.list("identifier-types", db)],
    flashTitle: "Updated identifiers",
    onSaved,
    onClose,
  });
  useEditorReset(open, item, () => {
    editor.reset(identifierRowsOf(item));
    save.reset();
  });

  // `n` adds a row while the editor is open, unless it is typed into a field.
  const add = useRef(editor.add);
  add.current = editor.add;
  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!matchesShortcut(event, "n")) return;
      event.preventDefault();
      add.current();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [open]);

  return (
    <EditorDrawer
      open={open}
      onClose={onClose}
      title="Edit identifiers"
      width="2xl"
      formId="item-identifiers-form"
      onSubmit={() => save.mutate()}
      saving={save.isPending}
      error={save.error}
      errorFallback="Couldn't update identifiers."
    >
      <div className="flex items-center justify-between gap-3">
        <p className="text-sm text-muted-foreground">{countText(shown.length, "identifier", "identifiers", "No identifiers yet.")}</p>
        <Button type="button" variant="outline" size="sm" onClick={editor.add}>
          <Plus aria-hidden="true" />
          Add identifier
        </Button>
      </div>
      {shown.length === 0 ? (
        <div className="rounded-md border-2 border-dashed px-4 py-6 text-center text-sm">
          <p className="font-medium">No identifiers yet.</p>
          <p className="mt-1 text-muted-foreground">Add an identifier to track barcodes, serials, or item tags.</p>
        </div>
      ) : (
        <ul className="flex flex-col gap-2">
          {shown.map((row) => (
            <li key={row.id} className="grid gap-2 sm:grid-cols-[minmax(0,14rem)_minmax(0,1fr)_auto] sm:items-center" data-slot="identifier-row">
              <EntityPicker
                label="Type"
                hideLabel
                options={types.data ?? []}
                value={row.type}
                onChange={(type) => editor.change(row.id, { type })}
                placeholder={pickerPlaceholder(types.isPending, "Search or add a type")}
                autoFocus={row.id === editor.focusRowId}
              />
              <Input
                id={`identifier-value-${row.id}`}
                aria-label="Value"
                placeholder="Value"
                value={row.value}
                onKeyDown={guardScannerEnter}
                onChange={(event) => editor.change(row.id, { value: event.target.value })}
                className="font-mono"
              />
              <Button type="button" variant="ghost" size="icon" aria-label="Remove identifier" onClick={() => editor.remove(row.id)}>
                <Trash2 aria-hidden="true" />
              </Button>
            </li>
          ))}
        </ul>
      )}
    </EditorDrawer>
  );
}
