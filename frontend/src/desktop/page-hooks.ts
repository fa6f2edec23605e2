// Page-wide desktop hooks started once by the entry module, in this order, before the first render.
// Each returns a stop function; on the website each does nothing.
export { syncWindowAppearance, type StopFunction } from "./window-appearance";
export { disableTextAssistance } from "./text-assistance";
export { routeExternalLinks } from "./external-links";
export { guardFileDrops } from "./file-drops";
