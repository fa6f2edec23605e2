import type { Item } from "@/api/records";
import { lazyPart, type LazyPart } from "@/lib/lazy-part";

export interface ItemLabelPrintProps {
  item: Item;
  open: boolean;
  onClose: () => void;
}

/**
 * The label print dialog, loaded on first opening. Without a dialog here, the page has no "Print
 * item label" entry and `p` does nothing.
 */
export const itemLabelPrintDialog: LazyPart<ItemLabelPrintProps> | null = lazyPart(
  () => import("@/features/print-label/print-item-label-dialog"),
  (m) => m.PrintItemLabelDialog,
);
