import { useEffect, useRef, useState, type RefObject } from "react";
import { getScrollRoot } from "@/components/ui/scroll-lock";
import { isEditableTarget } from "@/lib/use-keyboard-shortcut";
import { readLastFocusedItem, writeLastFocusedItem } from "./items-state";

const itemLinks = (list: HTMLElement) => Array.from(list.querySelectorAll<HTMLAnchorElement>("a[data-item-id]"));

const dialogOpen = () => document.querySelector('[role="dialog"]') !== null;

const isCheckbox = (target: EventTarget | null) => target instanceof HTMLInputElement && target.type === "checkbox";

/**
 * A key the list leaves alone: with a modifier, typed into a field, handled already, or meant for a
 * popup. A row's own checkbox takes the list's keys like its link does.
 */
function ignoredKey(event: KeyboardEvent): boolean {
  if (event.defaultPrevented || event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return true;
  if (isEditableTarget(event.target) && !isCheckbox(event.target)) return true;
  if (event.target instanceof Element && event.target.closest('[role="menu"], [role="listbox"]')) return true;
  return dialogOpen();
}

export interface ListKeyOptions {
  listRef: RefObject<HTMLElement | null>;
  selectedItemIds: readonly number[];
  onItemSelectionChange: (id: number, selected: boolean) => void;
}

/** ArrowDown and ArrowUp move among the item links; x toggles the item whose row has the focus. */
export function useListKeys({ listRef, selectedItemIds, onItemSelectionChange }: ListKeyOptions): void {
  const latest = useRef({ selectedItemIds, onItemSelectionChange });
  latest.current = { selectedItemIds, onItemSelectionChange };
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const list = listRef.current;
      if (!list || ignoredKey(event)) return;
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        const links = itemLinks(list);
        if (links.length === 0) return;
        event.preventDefault();
        const at = links.indexOf(document.activeElement as HTMLAnchorElement);
        const next = at === -1 ? 0 : Math.max(0, Math.min(links.length - 1, at + (event.key === "ArrowDown" ? 1 : -1)));
        links[next]!.focus();
      } else if (event.key === "x" || event.key === "X") {
        const focused = document.activeElement;
        if (!(focused instanceof Element) || !list.contains(focused)) return;
        const row = focused.closest<HTMLElement>("[data-item-row-id]");
        const id = Number(row?.dataset.itemRowId);
        if (!row || !Number.isFinite(id)) return;
        event.preventDefault();
        const { selectedItemIds: selected, onItemSelectionChange: change } = latest.current;
        change(id, !selected.includes(id));
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [listRef]);
}

function whollyVisible(element: HTMLElement, root: HTMLElement): boolean {
  const box = element.getBoundingClientRect();
  const view =
    root === document.scrollingElement || root === document.documentElement
      ? { top: 0, bottom: window.innerHeight }
      : root.getBoundingClientRect();
  return box.top >= view.top && box.bottom <= view.bottom;
}

/**
 * Gives the last opened item's link the focus again, once per mount, and highlights its row until
 * the next pointer or key press. Runs after the layout effects, so after the shell has scrolled a
 * new page to the top.
 */
export function useFocusRestore(
  listRef: RefObject<HTMLElement | null>,
  databaseId: number,
  restoreLastFocus: boolean,
  hasItems: boolean,
): number | null {
  const [highlighted, setHighlighted] = useState<number | null>(null);
  const done = useRef(false);
  // Set with the highlight, before it can be drawn: listening from the mount on, no press between
  // the ring appearing and a listener arriving can leave it on.
  const lit = useRef(false);
  useEffect(() => {
    const end = () => {
      if (!lit.current) return;
      lit.current = false;
      setHighlighted(null);
    };
    document.addEventListener("pointerdown", end, true);
    document.addEventListener("keydown", end, true);
    return () => {
      document.removeEventListener("pointerdown", end, true);
      document.removeEventListener("keydown", end, true);
    };
  }, []);

  useEffect(() => {
    if (done.current || !restoreLastFocus || !hasItems) return;
    done.current = true;
    const list = listRef.current;
    const id = readLastFocusedItem(databaseId);
    if (!list || id === null) return;
    const row = list.querySelector<HTMLElement>(`[data-item-row-id="${id}"]`);
    const link = list.querySelector<HTMLElement>(`[data-item-id="${id}"]`);
    if (!row || !link) {
      writeLastFocusedItem(databaseId, null);
      return;
    }
    link.focus({ preventScroll: true });
    lit.current = true;
    setHighlighted(id);
    if (!whollyVisible(row, getScrollRoot())) row.scrollIntoView({ block: "center" });
  }, [listRef, databaseId, restoreLastFocus, hasItems]);
  return highlighted;
}
