import { useLayoutEffect } from "react";

export interface KeyboardShortcutOptions {
  /** No listening while true. */
  disabled?: boolean;
  /** The Shift state the key must be pressed with; absent ignores Shift. */
  shift?: boolean;
  /**
   * Heard before any handler of the page (a menu's typeahead, which stops the keys it takes): for the
   * keys that never pause. A key it handles goes no further.
   */
  capture?: boolean;
}

// Engines without `isContentEditable` (jsdom among them) are answered from the attribute.
function isContentEditable(element: HTMLElement): boolean {
  return (
    (element.isContentEditable as boolean | undefined) ??
    element.closest('[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]') !== null
  );
}

/** Whether `target` is a field that shortcuts leave alone: any input (checkboxes too), text area, select or editable content. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    target.tagName === "INPUT" ||
    target.tagName === "TEXTAREA" ||
    target.tagName === "SELECT" ||
    isContentEditable(target)
  );
}

/** Whether a key press is the shortcut `key` (a letter, a digit or "?"). */
export function matchesShortcut(event: KeyboardEvent, key: string, shift?: boolean): boolean {
  if (event.metaKey || event.ctrlKey || event.altKey) return false;
  if (shift !== undefined && event.shiftKey !== shift) return false;
  if (isEditableTarget(event.target)) return false;
  const wanted = key.toLowerCase();
  if (event.key.toLowerCase() === wanted) return true;
  // Shift+1 produces "!" on most layouts: digits also match by their physical key.
  return /^[0-9]$/.test(wanted) && event.code === `Digit${wanted}`;
}

/** A handler that returns false leaves the key alone: its default and its way through the page stay. */
export function useKeyboardShortcut(
  key: string,
  handler: () => boolean | void,
  { disabled = false, shift, capture = false }: KeyboardShortcutOptions = {},
): void {
  // Registered in the commit itself, so a key pressed right after something closes is already heard.
  useLayoutEffect(() => {
    if (disabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!matchesShortcut(event, key, shift)) return;
      if (handler() === false) return;
      event.preventDefault();
      if (capture) event.stopPropagation();
    };
    document.addEventListener("keydown", onKeyDown, { capture });
    return () => document.removeEventListener("keydown", onKeyDown, { capture });
  }, [key, handler, disabled, shift, capture]);
}
