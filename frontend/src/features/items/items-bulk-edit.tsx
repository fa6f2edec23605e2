import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useFlash } from "@/components/ui/flash";
import { BulkActionBar } from "./bulk-action-bar";
import { updatedText } from "./bulk-changes";
import { BulkEditDrawer } from "./bulk-edit-drawer";
import { searchContextQuery } from "./queries";

export interface ItemsBulkEditProps {
  databaseId: number;
  /** The selected ids in the order they were chosen. */
  selection: number[];
  hasItems: boolean;
  onClearSelection: () => void;
}

/** The items page's bulk action bar and its drawer. */
export function ItemsBulkEdit({ databaseId, selection, hasItems, onClearSelection }: ItemsBulkEditProps) {
  const { flash } = useFlash();
  const [open, setOpen] = useState(false);
  const context = useQuery({ ...searchContextQuery(databaseId), enabled: open });
  // A new search empties the selection; the drawer goes with it.
  useEffect(() => {
    if (selection.length === 0) setOpen(false);
  }, [selection.length]);
  return (
    <>
      {selection.length > 0 && hasItems ? (
        <BulkActionBar selectedCount={selection.length} onBulkEdit={() => setOpen(true)} onClear={onClearSelection} />
      ) : null}
      <BulkEditDrawer
        open={open}
        onOpenChange={setOpen}
        itemIds={selection}
        databaseId={databaseId}
        statuses={context.data?.statuses ?? []}
        conditions={context.data?.conditions ?? []}
        locations={context.data?.locations ?? []}
        owners={context.data?.owners ?? []}
        assignees={context.data?.assignees ?? []}
        loadingLookups={context.isPending && open}
        onSaved={(count) => {
          onClearSelection();
          flash({ title: updatedText(count) });
        }}
      />
    </>
  );
}
