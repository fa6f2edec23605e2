import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { itemsApi } from "@/api/catalogue";
import { CategoryFieldInput } from "@/components/inputs/category-field-input";
import { TagInput } from "@/components/inputs/tag-input";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { ownValue } from "@/lib/own-value";
import { Textarea } from "./textarea";
import { detailsBody, detailsFieldsOf, type DetailsFields } from "./details-body";
import type { ItemEditorProps } from "./editor-props";
import { EditorDrawer } from "./editor-drawer";
import { categoryFieldValuesQuery } from "./reference-queries";
import { useEditorReset } from "./use-editor-reset";
import { useEditorSave } from "./use-editor-save";
import { tagsQuery } from "@/features/tags/queries";
import { tagKeys } from "@/lib/query-keys";

export function EditDetailsDrawer({ item, open, onClose, onSaved }: ItemEditorProps) {
  const db = item.database.id;
  const category = item.category;
  const [fields, setFields] = useState<DetailsFields>(() => detailsFieldsOf(item));
  const tags = useQuery(tagsQuery(db, open));
  const suggests = (category?.fields ?? []).some((field) => field.type === "string" && field.selectable);
  const values = useQuery(categoryFieldValuesQuery(db, category?.id ?? null, open && suggests));

  const save = useEditorSave({
    save: () => itemsApi.update(item.id, detailsBody(item, fields)),
    invalidate: [tagKeys.list(db)],
    flashTitle: "Updated item",
    flashDescription: fields.name.trim(),
    onSaved,
    onClose,
  });
  useEditorReset(open, item, () => {
    setFields(detailsFieldsOf(item));
    save.reset();
  });
  const set = (change: Partial<DetailsFields>) => setFields((current) => ({ ...current, ...change }));

  return (
    <EditorDrawer
      open={open}
      onClose={onClose}
      title="Edit details"
      description="Name, tags, properties, and notes."
      width="xl"
      formId="item-details-form"
      onSubmit={() => save.mutate()}
      saving={save.isPending}
      error={save.error}
      errorFallback="Couldn't update item."
    >
      <div className="grid gap-1.5">
        <Label htmlFor="item-name">Name</Label>
        <Input id="item-name" value={fields.name} onChange={(event) => set({ name: event.target.value })} />
      </div>
      <TagInput
        label="Tags"
        selectedNames={fields.tagNames}
        onChange={(tagNames) => set({ tagNames })}
        options={tags.data ?? []}
        placeholder="Search or add tags"
      />
      {category && category.fields.length > 0 ? (
        <div className="grid gap-4 sm:grid-cols-2">
          {category.fields.map((field) => (
            <CategoryFieldInput
              key={field.name}
              field={field}
              value={ownValue(fields.values, field.name) ?? ""}
              suggestedValues={(values.data && ownValue(values.data, field.name)) ?? []}
              onChange={(value) => set({ values: { ...fields.values, [field.name]: value } })}
            />
          ))}
        </div>
      ) : null}
      <div className="grid gap-1.5">
        <Label htmlFor="item-notes-edit">Notes</Label>
        <Textarea id="item-notes-edit" rows={5} value={fields.notes} onChange={(event) => set({ notes: event.target.value })} />
      </div>
    </EditorDrawer>
  );
}
