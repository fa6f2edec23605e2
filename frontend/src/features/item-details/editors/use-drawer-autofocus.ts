import { useEffect, useRef } from "react";
import { focusFieldOnOpening } from "@/lib/drawer-field-focus";

function isVisible(element: HTMLElement): boolean {
  if (element.closest("[hidden], [aria-hidden='true']") !== null) return false;
  return element.getClientRects().length > 0;
}

/** The first field a user would type in: no hidden or file inputs, nothing disabled or invisible. */
export function firstFocusableField(form: HTMLElement): HTMLElement | null {
  const fields = form.querySelectorAll<HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement>("input, textarea, select");
  for (const field of fields) {
    if (field instanceof HTMLInputElement && (field.type === "hidden" || field.type === "file")) continue;
    if (field.disabled || field.getAttribute("aria-hidden") === "true") continue;
    if (isVisible(field)) return field;
  }
  return null;
}

/**
 * Focuses the form's first field each time the drawer opens: at the next frame, and again once the
 * slide-in has settled (the drawer moves focus to its panel while it opens), unless the user has
 * moved the focus to another place in the form by then.
 */
export function useDrawerAutofocus<T extends HTMLElement = HTMLFormElement>(open: boolean) {
  const ref = useRef<T>(null);
  useEffect(() => {
    if (!open) return;
    return focusFieldOnOpening(
      () => (ref.current ? firstFocusableField(ref.current) : null),
      () => ref.current,
    );
  }, [open]);
  return ref;
}
