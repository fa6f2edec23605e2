// Past the drawer's slide-in, counted from the first try.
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

// Frames to look for a field in: a drawer draws its panel within a few, and a form that draws a
// field much later (once its data has come) is not opening any more.
const LOOK_FRAMES = 60;

/**
 * Calls `then` at the first frame in which `element` gives one. A drawer draws its panel a render
 * after it opens, and a busy machine may run a frame or a timer in between: a try made before the
 * field exists would focus nothing.
 */
export function onceRendered<T>(element: () => T | null, then: (found: T) => void): () => void {
  let frames = 0;
  let frame = requestAnimationFrame(function look() {
    const found = element();
    if (found !== null) then(found);
    else if (++frames < LOOK_FRAMES) frame = requestAnimationFrame(look);
  });
  return () => cancelAnimationFrame(frame);
}

/**
 * Focuses a drawer's first field at the first frame it is there, and again once the slide-in has
 * settled (the drawer moves the focus to its panel while it opens) unless the user has moved it
 * elsewhere in the drawer or into a dialog above it by then. Returns the cancellation, for an
 * effect's clean-up.
 */
export function focusFieldOnOpening(field: () => HTMLElement | null, form: () => Element | null): () => void {
  const focus = () => field()?.focus({ preventScroll: true });
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stopLooking = onceRendered(field, () => {
    focus();
    timer = setTimeout(() => {
      if (!focusTakenByUser(field(), form())) focus();
    }, SECOND_TRY_MS);
  });
  return () => {
    stopLooking();
    clearTimeout(timer);
  };
}
