import { isDesktopRuntime } from "./bridge";
import { urlOpener } from "./shell-services";
import type { StopFunction } from "./window-appearance";

const WEB_ADDRESS = /^https?:\/\//i;

/**
 * Hands web links meant for a new window (target "_blank" or `data-external`) to the system browser
 * instead of letting the web view open them. Every other link behaves as usual.
 */
export function routeExternalLinks(): StopFunction {
  if (!isDesktopRuntime()) return () => {};
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || event.button !== 0) return;
    if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    const target = event.target;
    const link = target instanceof Element ? target.closest("a") : null;
    const href = link?.getAttribute("href");
    if (!link || !href || !WEB_ADDRESS.test(href)) return;
    if (link.getAttribute("target") !== "_blank" && !link.hasAttribute("data-external")) return;
    event.preventDefault();
    urlOpener.openUrl(href).catch((failure: unknown) => {
      console.error("Couldn't open the link in the browser", failure);
    });
  };
  document.addEventListener("click", onClick, true);
  return () => document.removeEventListener("click", onClick, true);
}
