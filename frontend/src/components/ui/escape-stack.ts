import { useEffect, useRef } from "react";
import { dialogPopupOpen, insidePopup, menuPopupOpen } from "./open-popups";

// Close functions of the open drawers, newest last. Escape closes only the newest.
const entries: (() => void)[] = [];
let listenerInstalled = false;

/**
 * Escape belongs to a dialog or menu that is open, wherever the focus is: a control that became
 * disabled while busy leaves the focus on the body, and the drawer below must not close then.
 */
function ownedByPopup(target: EventTarget | null): boolean {
  return dialogPopupOpen() || menuPopupOpen() || insidePopup(target);
}

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== "Escape" || entries.length === 0 || ownedByPopup(event.target)) return;
  event.stopImmediatePropagation();
  event.preventDefault();
  entries[entries.length - 1]!();
}

function installListener(): void {
  if (listenerInstalled) return;
  document.addEventListener("keydown", onKeyDown);
  listenerInstalled = true;
}

/** While active, Escape calls `close` (the latest one given) unless a newer entry sits above it. */
export function useEscapeStack(close: () => void, active: boolean): void {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    if (!active) return;
    installListener();
    const entry = () => latest.current();
    entries.push(entry);
    return () => {
      const index = entries.lastIndexOf(entry);
      if (index !== -1) entries.splice(index, 1);
    };
  }, [active]);
}
