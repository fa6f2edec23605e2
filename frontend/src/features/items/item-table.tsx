import { useEffect } from "react";
import { Link } from "react-router";
import { CircleDot, Fingerprint, MapPin, PackageCheck, User, type LucideIcon } from "lucide-react";
import type { ItemSummary } from "@/api/records";
import { Badge } from "@/components/ui/badge";
import { Card } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { assigneeTypeIcon } from "@/lib/reference-types";
import { cn } from "@/lib/utils";
import { writeLastFocusedItem } from "./items-state";
import { ItemThumb } from "./item-thumb";
import { visibleSelection, type ItemListViewProps } from "./list-view-props";
import { useFocusRestore, useListKeys } from "./use-list-behaviour";

const COLUMNS = "grid-cols-[2.5rem_1fr_auto] sm:grid-cols-[2.5rem_1.5fr_minmax(7rem,auto)_repeat(5,minmax(0,1fr))]";
const WIDE_TITLES = ["Status", "Location", "Condition", "Owner", "Assigned to"];

function Fact({ icon: Icon, text }: { icon: LucideIcon; text: string | undefined }) {
  return (
    <span className="hidden min-w-0 items-center gap-1.5 text-sm text-muted-foreground sm:flex">
      <Icon aria-hidden="true" className="size-3.5 shrink-0 opacity-70" />
      <span className={cn("truncate", text && "text-foreground")}>{text || "—"}</span>
    </span>
  );
}

function ItemRow({
  item,
  databaseId,
  selected,
  highlighted,
  onItemSelectionChange,
}: {
  item: ItemSummary;
  databaseId: number;
  selected: boolean;
  highlighted: boolean;
  onItemSelectionChange: (id: number, selected: boolean) => void;
}) {
  const second = item.sub_text || item.category?.name || "Item";
  return (
    // Rows off screen skip layout and paint until scrolled near: a page of 100 subgrid rows
    // otherwise costs a full layout of every row on each change.
    <div
      data-item-row-id={item.id}
      data-selected={selected ? "" : undefined}
      className={cn(
        "grid items-center gap-x-3 border-t pr-3 transition-colors hover:bg-muted/50 data-selected:bg-primary/5",
        COLUMNS,
        highlighted && "ring-2 ring-primary/60 ring-inset",
      )}
    >
      <span className="flex justify-center">
        <Checkbox
          aria-label={`Select ${item.name}`}
          checked={selected}
          onCheckedChange={(checked) => onItemSelectionChange(item.id, checked)}
        />
      </span>
      <Link
        to={String(item.id)}
        data-item-id={item.id}
        onClick={() => writeLastFocusedItem(databaseId, item.id)}
        className="col-[2/-1] -mr-3 grid grid-cols-subgrid items-center py-2.5 pr-3 outline-none focus-visible:bg-muted/70 focus-visible:ring-2 focus-visible:ring-ring/50 focus-visible:ring-inset"
      >
        <span className="flex min-w-0 items-center gap-3">
          <ItemThumb item={item} />
          <span className="min-w-0">
            <span data-slot="item-name" className="block truncate text-sm font-medium">
              {item.name}
            </span>
            <span className="block truncate text-xs text-muted-foreground">{second}</span>
          </span>
        </span>
        <span>
          <Badge variant="soft-accent">
            <Fingerprint aria-hidden="true" />
            {item.item_tag}
          </Badge>
        </span>
        <Fact icon={CircleDot} text={item.status?.name} />
        <Fact icon={MapPin} text={item.location?.name} />
        <Fact icon={PackageCheck} text={item.condition?.name} />
        <Fact icon={User} text={item.owner?.name} />
        <Fact icon={assigneeTypeIcon(item.assignee?.type)} text={item.assignee?.name} />
      </Link>
    </div>
  );
}

/** One page of search results as a table. */
export function ItemTable({
  items,
  databaseId,
  bodyRef,
  restoreLastFocus,
  selectedItemIds,
  onItemSelectionChange,
  onVisibleSelectionChange,
}: ItemListViewProps) {
  useListKeys({ listRef: bodyRef, selectedItemIds, onItemSelectionChange });
  const highlighted = useFocusRestore(bodyRef, databaseId, restoreLastFocus, items.length > 0);
  const header = visibleSelection(items, selectedItemIds);
  // The end of the answer-to-paint time: the frame after the rows are in the document.
  useEffect(() => {
    const frame = requestAnimationFrame(() => performance.mark("items:table-painted"));
    return () => cancelAnimationFrame(frame);
  }, [items]);
  return (
    <Card data-slot="item-table" className="gap-0 py-0">
      <div
       
        className={cn(
          "grid items-center gap-x-3 bg-muted/40 py-2 pr-3 font-mono text-[10px] tracking-[0.06em] text-muted-foreground uppercase",
          COLUMNS,
        )}
      >
        <span className="flex justify-center">
          <Checkbox
            aria-label={header.label}
            checked={header.checked}
            indeterminate={header.indeterminate}
            onCheckedChange={(checked) => onVisibleSelectionChange(checked)}
          />
        </span>
        <span>Item</span>
        <span>Tag</span>
        {WIDE_TITLES.map((title) => (
          <span key={title} className="hidden sm:block">
            {title}
          </span>
        ))}
      </div>
      <div ref={bodyRef}>
        {items.map((item) => (
          <ItemRow
            key={item.id}
            item={item}
            databaseId={databaseId}
            selected={selectedItemIds.includes(item.id)}
            highlighted={highlighted === item.id}
            onItemSelectionChange={onItemSelectionChange}
          />
        ))}
      </div>
    </Card>
  );
}
