import type { RefObject } from "react";
import type { ItemSummary } from "@/api/records";

/** What the table and the card grid both take. */
export interface ItemListViewProps {
  items: readonly ItemSummary[];
  databaseId: number;
  /** The list element; the page moves the focus to its first item link. */
  bodyRef: RefObject<HTMLDivElement | null>;
  restoreLastFocus: boolean;
  selectedItemIds: readonly number[];
  onItemSelectionChange: (id: number, selected: boolean) => void;
  onVisibleSelectionChange: (selected: boolean) => void;
}

/** The header checkbox's state over the page's items. */
export function visibleSelection(items: readonly ItemSummary[], selected: readonly number[]) {
  const count = items.filter((item) => selected.includes(item.id)).length;
  const all = items.length > 0 && count === items.length;
  return {
    checked: all,
    indeterminate: count > 0 && !all,
    label: all ? "Deselect all visible items" : "Select all visible items",
  };
}
