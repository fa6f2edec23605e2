import { useCallback, useMemo, type MouseEvent } from "react";
import { useHref, useNavigate } from "react-router";
import { writeLastFocusedItem } from "./items-state";

/**
 * The item links of a list as plain anchors sharing one click handler: a router link per row
 * resolves its path and builds its own handler, which across a page of 100 rows costs more than
 * the row. The link carries the item id in `data-item-id`; the path is relative to the items route.
 */
export function useItemLinks(databaseId: number) {
  const base = useHref(".").replace(/\/$/, "");
  const navigate = useNavigate();
  const onClick = useCallback(
    (event: MouseEvent<HTMLAnchorElement>) => {
      const id = event.currentTarget.dataset.itemId;
      if (!id) return;
      writeLastFocusedItem(databaseId, Number(id));
      // As a router link: a plain left click navigates in the page, anything else is the browser's.
      if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey || event.ctrlKey || event.shiftKey) return;
      const target = event.currentTarget.getAttribute("target");
      if (target && target !== "_self") return;
      event.preventDefault();
      void navigate(id);
    },
    [databaseId, navigate],
  );
  return useMemo(() => ({ base, onClick }), [base, onClick]);
}

export type ItemLinks = ReturnType<typeof useItemLinks>;
