import { useEffect, useRef } from "react";

// Close functions of the open drawers, newest last. Escape closes only the newest.
const entries: (() => void)[] = [];
let listenerInstalled = false;

/** Escape pressed inside a dialog or menu popup belongs to that popup, not to the drawer below it. */
function ownedByPopup(target: EventTarget | null): boolean {
  return (
    target instanceof Element &&
    target.closest('[data-slot="dialog-content"], [data-slot="alert-dialog-content"], [role="menu"]') !== null
  );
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
