import { useLayoutEffect } from "react";

export interface KeyboardShortcutOptions {
  /** No listening while true. */
  disabled?: boolean;
  /** The Shift state the key must be pressed with; absent ignores Shift. */
  shift?: boolean;
}

// Engines without `isContentEditable` (jsdom among them) are answered from the attribute.
function isContentEditable(element: HTMLElement): boolean {
  return (
    (element.isContentEditable as boolean | undefined) ??
    element.closest('[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]') !== null
  );
}

/** Whether keys pressed on `target` type into it. A checkbox takes no text, so shortcuts still apply on it. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    (target instanceof HTMLInputElement && target.type !== "checkbox") ||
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

export function useKeyboardShortcut(
  key: string,
  handler: () => void,
  { disabled = false, shift }: KeyboardShortcutOptions = {},
): void {
  // Registered in the commit itself, so a key pressed right after something closes is already heard.
  useLayoutEffect(() => {
    if (disabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!matchesShortcut(event, key, shift)) return;
      event.preventDefault();
      handler();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [key, handler, disabled, shift]);
}
