import { useRef, useState, type RefObject } from "react";

// Where the focus goes when a modal closes: the element that opened it, or, when that one is gone
// (a menu item whose menu has closed), the newest element focused before it that is still usable.

const HISTORY_LIMIT = 12;
const history: HTMLElement[] = [];

function remember(event: FocusEvent): void {
  const target = event.target;
  if (!(target instanceof HTMLElement) || target === document.body) return;
  const index = history.indexOf(target);
  if (index !== -1) history.splice(index, 1);
  history.push(target);
  if (history.length > HISTORY_LIMIT) history.shift();
}

if (typeof document !== "undefined") document.addEventListener("focusin", remember, true);

/** The focus history as a modal opens, newest last (the focused element included). */
export function captureFocusOrigin(): HTMLElement[] {
  const origin = [...history];
  const active = document.activeElement;
  if (active instanceof HTMLElement && active !== document.body && origin[origin.length - 1] !== active) {
    origin.push(active);
  }
  return origin;
}

/** Rendered and not hidden by style; true where the page has no layout to ask. */
export function isShown(element: HTMLElement): boolean {
  if (typeof element.checkVisibility === "function") return element.checkVisibility({ visibilityProperty: true });
  return true;
}

function usable(element: HTMLElement, modal: Element | null): boolean {
  if (!element.isConnected || (modal !== null && modal.contains(element))) return false;
  if ((element as HTMLButtonElement).disabled) return false;
  if (element.closest('[role="menu"]') !== null) return false;
  return isShown(element);
}

/** The element to give the focus back to, from an origin captured when the modal opened. */
export function focusReturnTarget(origin: HTMLElement[], modal: Element | null = null): HTMLElement | null {
  for (let index = origin.length - 1; index >= 0; index -= 1) {
    const element = origin[index]!;
    if (usable(element, modal)) return element;
  }
  return null;
}

/**
 * For a kit dialog: `probe` goes inside the popup and remembers the focus as the popup mounts, before
 * the popup's own autofocus moves it; `finalFocus` gives it back there unless the caller chose a target.
 */
export function useDialogFocusReturn<T>(given: T | undefined) {
  const origin = useRef<HTMLElement[]>([]);
  const finalFocus = given ?? (() => focusReturnTarget(origin.current) ?? true);
  return { origin, finalFocus };
}

export function FocusOriginProbe({ origin }: { origin: RefObject<HTMLElement[]> }): null {
  useState(() => {
    origin.current = captureFocusOrigin();
  });
  return null;
}
