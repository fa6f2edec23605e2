// Where a `menu:navigate` event of the native menu leads, given the page it arrives on.

const DATABASE_BASE = /^\/databases\/\d+/;

/**
 * The path to open for a menu payload. "printers" always leads to the local printing screen; the
 * other entries lead into the database of the current page, or to the database list outside one.
 */
export function menuTarget(payload: unknown, currentPath: string = window.location.pathname): string {
  if (payload === "printers") return "/desktop/printing";
  const base = DATABASE_BASE.exec(currentPath)?.[0];
  if (base === undefined) return "/databases";
  switch (payload) {
    case "dashboard":
      return base;
    case "items":
      return `${base}/items`;
    case "settings":
      return `${base}/settings`;
    default:
      return "/databases";
  }
}
