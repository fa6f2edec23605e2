// Past the drawer's slide-in, when it has moved the focus to its panel.
export const SECOND_TRY_MS = 220;

// A confirmation or dialog opened above the drawer keeps the focus it took.
const DIALOG_ABOVE = '[data-slot="alert-dialog-content"], [data-slot="dialog-content"]';

/**
 * Whether the user has already put the focus somewhere of their own by the second try: on another
 * control of the field's drawer (another field, a footer button such as Delete) or into a dialog
 * opened above it. The second try must then leave it where it is, or a field clicked or tabbed to
 * right after the opening would lose its focus (and the keys typed next), and a confirmation opened
 * at once would send Enter to the form behind it. The drawer's panel itself, the page behind (a
 * menu handing the focus back to its trigger) and the body are not such places.
 */
function focusTakenByUser(field: Element | null, form: Element | null): boolean {
  const active = document.activeElement;
  if (active === null || active === document.body || active === field) return false;
  const dialog = active.closest(DIALOG_ABOVE);
  if (dialog !== null && !dialog.contains(field)) return true;
  const scope = field?.closest('[data-slot="drawer-panel"]') ?? form;
  return scope !== null && active !== scope && scope.contains(active);
}

/**
 * Focuses a drawer's first field at the next frame, and again once the slide-in has settled (the
 * drawer moves the focus to its panel while it opens) unless the user has moved it elsewhere in the
 * drawer or into a dialog above it by then. Returns the cancellation, for an effect's clean-up.
 */
export function focusFieldOnOpening(field: () => HTMLElement | null, form: () => Element | null): () => void {
  const focus = () => field()?.focus({ preventScroll: true });
  const frame = requestAnimationFrame(focus);
  const timer = setTimeout(() => {
    if (!focusTakenByUser(field(), form())) focus();
  }, SECOND_TRY_MS);
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
