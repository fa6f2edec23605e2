/**
 * Whether the user has already put the focus somewhere inside `container` other than on `target`:
 * a drawer's second, delayed try at focusing its first field must then leave it where it is, or a
 * field clicked or tabbed to right after the opening would lose its focus (and the keys typed next).
 */
export function focusTakenInside(container: Element | null, target: Element | null): boolean {
  const active = document.activeElement;
  return container !== null && active !== null && active !== target && active !== container && container.contains(active);
}
