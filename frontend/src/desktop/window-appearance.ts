import { isDesktopRuntime } from "./bridge";
import { currentWindow } from "./shell-services";

export type StopFunction = () => void;

/** The window colours behind the web view, the page background of each palette. */
export const WINDOW_BACKGROUND = { light: "#fbf6e9", dark: "#15171f" } as const;

export const DESKTOP_RUNTIME_ATTRIBUTE = "data-desktop-runtime";

/**
 * Marks the document as running in the desktop host and keeps the native window's background colour
 * and theme in step with the page's theme (the `dark` class on the html element).
 */
export function syncWindowAppearance(): StopFunction {
  if (!isDesktopRuntime()) return () => {};
  const root = document.documentElement;
  root.setAttribute(DESKTOP_RUNTIME_ATTRIBUTE, "true");
  let stopped = false;

  const apply = async () => {
    const dark = root.classList.contains("dark");
    if (stopped) return;
    // Failures leave the window as it is: the page itself is drawn in the right palette anyway.
    await currentWindow.setBackgroundColor(dark ? WINDOW_BACKGROUND.dark : WINDOW_BACKGROUND.light).catch(() => {});
    if (stopped) return;
    await currentWindow.setTheme(dark ? "dark" : "light").catch(() => {});
  };

  void apply();
  const observer = new MutationObserver(() => void apply());
  observer.observe(root, { attributes: true, attributeFilter: ["class"] });

  return () => {
    stopped = true;
    root.removeAttribute(DESKTOP_RUNTIME_ATTRIBUTE);
    observer.disconnect();
  };
}
