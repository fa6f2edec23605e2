import { Suspense, useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useFlash } from "@/components/ui/flash";
import { lazyPart } from "@/lib/lazy-part";
import { BulkActionBar } from "./bulk-action-bar";
import { updatedText } from "./bulk-changes";
import { searchContextQuery } from "./queries";

// The drawer and its pickers load when a selection first shows the bar that opens it.
const bulkEditDrawer = lazyPart(() => import("./bulk-edit-drawer"), (m) => m.BulkEditDrawer);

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
  const [mounted, setMounted] = useState(false);
  const barShown = selection.length > 0 && hasItems;
  const context = useQuery({ ...searchContextQuery(databaseId), enabled: open });
  // A new search empties the selection; the drawer goes with it.
  useEffect(() => {
    if (selection.length === 0) setOpen(false);
  }, [selection.length]);
  useEffect(() => {
    if (barShown) bulkEditDrawer.preload();
  }, [barShown]);
  const DrawerPart = bulkEditDrawer.Component;
  return (
    <>
      {/* Room under the list for the fixed bar, so the pager can always scroll out from under it. */}
      {barShown ? <div aria-hidden="true" data-slot="bulk-action-bar-room" className="h-12 shrink-0" /> : null}
      {barShown ? (
        <BulkActionBar
          selectedCount={selection.length}
          onBulkEdit={() => {
            setMounted(true);
            setOpen(true);
          }}
          onClear={onClearSelection}
        />
      ) : null}
      {mounted ? (
        <Suspense fallback={null}>
          <DrawerPart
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
        </Suspense>
      ) : null}
    </>
  );
}
