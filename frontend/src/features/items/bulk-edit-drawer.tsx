import { useState, type FormEvent } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { itemsApi } from "@/api/catalogue";
import type { SearchContextRecord } from "@/api/records";
import { TagInput } from "@/components/inputs/tag-input";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Drawer } from "@/components/ui/drawer";
import { errorMessage } from "@/features/uploads/error-message";
import {
  buildBulkChanges,
  bulkInvalidations,
  changesNothing,
  hasTagConflict,
  unchangedFields,
  type BulkField,
  type BulkFieldValues,
} from "./bulk-changes";
import { BulkEditPicker } from "./bulk-edit-picker";
import { useOnOpening } from "@/lib/use-on-opening";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { tagsQuery } from "@/features/tags/queries";

export interface BulkEditDrawerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  itemIds: number[];
  databaseId: number;
  statuses: SearchContextRecord[];
  conditions: SearchContextRecord[];
  locations: SearchContextRecord[];
  owners: SearchContextRecord[];
  assignees: SearchContextRecord[];
  loadingLookups: boolean;
  onSaved: (updatedCount: number) => void;
}

const FORM_ID = "item-bulk-edit-form";
const PICKERS: { field: BulkField; label: string; list: "statuses" | "conditions" | "locations" | "owners" | "assignees" }[] = [
  { field: "status", label: "Status", list: "statuses" },
  { field: "condition", label: "Condition", list: "conditions" },
  { field: "location", label: "Location", list: "locations" },
  { field: "owner", label: "Owner", list: "owners" },
  { field: "assignee", label: "Assigned to", list: "assignees" },
];

export function BulkEditDrawer(props: BulkEditDrawerProps) {
  const { open, onOpenChange, itemIds, databaseId, loadingLookups, onSaved } = props;
  const queryClient = useQueryClient();
  const [values, setValues] = useState<BulkFieldValues>(unchangedFields);
  const [addTags, setAddTags] = useState<string[]>([]);
  const [removeTags, setRemoveTags] = useState<string[]>([]);
  const tags = useQuery(tagsQuery(databaseId, open));

  const save = useGuardedMutation({
    mutationFn: () => itemsApi.bulkUpdate(databaseId, itemIds, buildBulkChanges(values, addTags, removeTags)),
    onSuccess: ({ updated_count }) => {
      for (const queryKey of bulkInvalidations(databaseId)) void queryClient.invalidateQueries({ queryKey });
      onSaved(updated_count);
      onOpenChange(false);
    },
  });
  const { reset: resetSave } = save;

  // Every opening starts from "No change".
  useOnOpening(open, () => {
    setValues(unchangedFields());
    setAddTags([]);
    setRemoveTags([]);
    resetSave();
  });

  const conflict = hasTagConflict(addTags, removeTags);
  const disabled = itemIds.length === 0 || changesNothing(values, addTags, removeTags) || conflict || save.isPending;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!disabled) save.mutate();
  };
  const n = itemIds.length;
  const tagOptions = tags.data ?? [];

  return (
    <Drawer
      open={open}
      onOpenChange={onOpenChange}
      title="Bulk edit items"
      description={n === 1 ? `${n} item selected.` : `${n} items selected.`}
      width="lg"
      footer={
        <div className="flex w-full justify-end gap-2">
          <Button variant="ghost" onClick={() => onOpenChange(false)} disabled={save.isPending}>
            Cancel
          </Button>
          <Button type="submit" form={FORM_ID} loading={save.isPending} disabled={disabled}>
            Apply changes
          </Button>
        </div>
      }
    >
      <form id={FORM_ID} onSubmit={submit} className="grid gap-4">
        {save.isError ? <Notice tone="error">{errorMessage(save.error, "Couldn't update the selected items.")}</Notice> : null}
        {loadingLookups ? <p className="text-sm text-muted-foreground">Loading database options...</p> : null}
        {PICKERS.map(({ field, label, list }) => (
          <BulkEditPicker
            key={field}
            label={label}
            value={values[field]}
            onChange={(value) => setValues((current) => ({ ...current, [field]: value }))}
            options={props[list]}
          />
        ))}
        <TagInput
          label="Add tags"
          selectedNames={addTags}
          onChange={setAddTags}
          options={tagOptions}
          placeholder={tags.isPending ? "Loading..." : "Search or add tags"}
        />
        <TagInput
          label="Remove tags"
          selectedNames={removeTags}
          onChange={setRemoveTags}
          options={tagOptions}
          placeholder={tags.isPending ? "Loading..." : "Search tags"}
          allowCreate={false}
        />
        {conflict ? <Notice tone="error">A tag cannot be added and removed in the same bulk update.</Notice> : null}
      </form>
    </Drawer>
  );
}
