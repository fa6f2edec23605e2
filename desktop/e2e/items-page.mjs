// What the items page shows, read through one session: the focused control, the rows and the
// filter chips.
export function itemsPageOf(session) {
  const focusedLabel = () =>
    session.execute("return document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.getAttribute('placeholder') ?? null;");
  const rowNames = () => session.execute("return [...document.querySelectorAll('[data-slot=item-name]')].map((e) => e.textContent);");
  const chipTexts = () => session.execute("return [...document.querySelectorAll('[data-slot=filter-chips] [data-slot=badge]')].map((e) => e.textContent);");
  return { focusedLabel, rowNames, chipTexts };
}

/** Equal as JSON: lists of texts compared inside `until` probes. */
export const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
