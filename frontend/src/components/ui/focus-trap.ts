import { useEffect, type RefObject } from "react";
import { isShown } from "./focus-return";
import { dialogPopupOpen, insideMenu } from "./open-popups";

// Containers of the open modal panels, newest last; only the newest keeps the focus.
const traps: RefObject<HTMLElement | null>[] = [];
let listenerInstalled = false;

const FOCUSABLE =
  'a[href], area[href], button, input:not([type="hidden"]), select, textarea, iframe, summary, [contenteditable=""], [contenteditable="true"], [tabindex]';

/** The elements Tab reaches inside `container`, in document order (one per radio group). */
export function tabbableElements(container: HTMLElement): HTMLElement[] {
  const seenRadioGroups = new Set<string>();
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((element) => {
    if (element.tabIndex < 0 || element.closest("[inert]") !== null) return false;
    if ((element as HTMLButtonElement).disabled || element.closest("fieldset:disabled") !== null) return false;
    if (!isShown(element)) return false;
    if (element instanceof HTMLInputElement && element.type === "radio" && element.name !== "") {
      const checked = container.querySelector(`input[type="radio"][name="${CSS.escape(element.name)}"]:checked`);
      if (checked !== null ? checked !== element : seenRadioGroups.has(element.name)) return false;
      seenRadioGroups.add(element.name);
    }
    return true;
  });
}

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== "Tab" || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  const container = traps[traps.length - 1]?.current;
  // A dialog above the panel keeps its own focus; a menu handles Tab itself.
  if (!container || dialogPopupOpen() || insideMenu(event.target)) return;
  const items = tabbableElements(container);
  const active = document.activeElement;
  const first = items[0];
  const last = items[items.length - 1];
  let next: HTMLElement | undefined;
  if (first === undefined || last === undefined) next = container;
  else if (active === null || !container.contains(active)) next = event.shiftKey ? last : first;
  else if (!event.shiftKey && active === last) next = first;
  else if (event.shiftKey && (active === first || active === container)) next = last;
  if (next === undefined) return;
  event.preventDefault();
  next.focus();
}

/** While active, Tab and Shift+Tab cycle through the container's controls and never leave it. */
export function useFocusTrap(container: RefObject<HTMLElement | null>, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    if (!listenerInstalled) {
      document.addEventListener("keydown", onKeyDown);
      listenerInstalled = true;
    }
    traps.push(container);
    return () => {
      const index = traps.lastIndexOf(container);
      if (index !== -1) traps.splice(index, 1);
    };
  }, [container, active]);
}
