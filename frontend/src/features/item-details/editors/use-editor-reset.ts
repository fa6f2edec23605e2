import { useEffect, useRef } from "react";
import type { Item } from "@/api/records";

/**
 * Calls `reset` when the editor opens and, while it stays open, when the item's value changes. The
 * query cache keeps the same object for an unchanged refetch, so a refetch alone resets nothing.
 */
export function useEditorReset(open: boolean, item: Item, reset: () => void, { followItem = true } = {}) {
  const latest = useRef(reset);
  latest.current = reset;
  const seen = useRef<{ open: boolean; item: Item | null }>({ open: false, item: null });
  useEffect(() => {
    const before = seen.current;
    seen.current = { open, item };
    if (!open) return;
    if (!before.open || (followItem && before.item !== item)) latest.current();
  }, [open, item, followItem]);
}
