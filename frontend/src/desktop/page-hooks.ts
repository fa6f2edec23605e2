// Page-wide desktop hooks started once by the entry module, in this order, before the first render.
// Each returns a stop function; on the website each does nothing. The desktop integration fills in
// their behaviour (window appearance, text assistance, external links, file drops).
import { isDesktopRuntime } from "./bridge";

export type StopFunction = () => void;

const noop: StopFunction = () => {};

export function syncWindowAppearance(): StopFunction {
  if (!isDesktopRuntime()) return noop;
  return noop;
}

export function disableTextAssistance(): StopFunction {
  if (!isDesktopRuntime()) return noop;
  return noop;
}

export function routeExternalLinks(): StopFunction {
  if (!isDesktopRuntime()) return noop;
  return noop;
}

export function guardFileDrops(): StopFunction {
  if (!isDesktopRuntime()) return noop;
  return noop;
}
