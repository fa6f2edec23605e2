const SECOND_TRY_MS = 220;

/**
 * Whether the user has already put the focus somewhere inside `container` other than on `target`:
 * the second try must then leave it where it is, or a field clicked or tabbed to right after the
 * opening would lose its focus (and the keys typed next).
 */
function focusTakenInside(container: Element | null, target: Element | null): boolean {
  const active = document.activeElement;
  return container !== null && active !== null && active !== target && active !== container && container.contains(active);
}

/**
 * Focuses a drawer's first field at the next frame, and again once the slide-in has settled (the
 * drawer moves the focus to its panel while it opens) unless the user has moved it to another place
 * in the form by then. Returns the cancellation, for an effect's clean-up.
 */
export function focusFieldOnOpening(field: () => HTMLElement | null, form: () => Element | null): () => void {
  const focus = () => field()?.focus({ preventScroll: true });
  const frame = requestAnimationFrame(focus);
  const timer = setTimeout(() => {
    if (!focusTakenInside(form(), field())) focus();
  }, SECOND_TRY_MS);
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
