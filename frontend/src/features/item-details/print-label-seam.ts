import type { Item } from "@/api";
import type { LazyPart } from "@/lib/lazy-part";

export interface ItemLabelPrintProps {
  item: Item;
  open: boolean;
  onClose: () => void;
}

/**
 * The label print dialog, loaded on first opening. Until a dialog is plugged in here, the page has
 * no "Print item label" entry and `p` does nothing.
 */
export const itemLabelPrintDialog: LazyPart<ItemLabelPrintProps> | null = null;
