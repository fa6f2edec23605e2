import { isDesktopRuntime } from "./bridge";
import type { StopFunction } from "./window-appearance";

export const EDITABLE_SELECTOR = "input, textarea, [contenteditable=''], [contenteditable='true']";

const OFF: [string, string][] = [
  ["spellcheck", "false"],
  ["autocorrect", "off"],
  ["autocapitalize", "off"],
];

/** Switches spell checking and text correction off in every text field the user focuses. */
export function disableTextAssistance(): StopFunction {
  if (!isDesktopRuntime()) return () => {};
  const root = document.documentElement;
  root.setAttribute("spellcheck", "false");
  const onFocusIn = (event: FocusEvent) => {
    const target = event.target;
    if (!(target instanceof Element) || !target.matches(EDITABLE_SELECTOR)) return;
    for (const [name, value] of OFF) {
      if (target.getAttribute(name) !== value) target.setAttribute(name, value);
    }
  };
  document.addEventListener("focusin", onFocusIn, true);
  return () => {
    document.removeEventListener("focusin", onFocusIn, true);
    root.removeAttribute("spellcheck");
  };
}
