import { applyThemeMode, readThemeMode, subscribeThemeMode, type ThemeMode } from "@/lib/theme";
import { isDesktopRuntime } from "./bridge";
import { currentWindow, listenToHost } from "./shell-services";

export type StopFunction = () => void;

/** The window colours behind the web view, the page background of each palette. */
export const WINDOW_BACKGROUND = { light: "#fbf6e9", dark: "#15171f" } as const;

export const DESKTOP_RUNTIME_ATTRIBUTE = "data-desktop-runtime";

/**
 * Marks the document as running in the desktop host and keeps the native window's background colour
 * and theme in step with the page's theme (the `dark` class on the html element). In "system" mode
 * the window's theme is left to the desktop (null): the host's theme is process-wide and also
 * answers the page's colour-scheme query, so pinning it to the page's palette would keep the page
 * from ever seeing the desktop change again.
 */
export function syncWindowAppearance(): StopFunction {
  if (!isDesktopRuntime()) return () => {};
  const root = document.documentElement;
  root.setAttribute(DESKTOP_RUNTIME_ATTRIBUTE, "true");
  let stopped = false;
  let mode: ThemeMode = readThemeMode();

  const apply = async () => {
    const dark = root.classList.contains("dark");
    const theme = mode === "system" ? null : dark ? "dark" : "light";
    if (stopped) return;
    // Failures leave the window as it is: the page itself is drawn in the right palette anyway.
    await currentWindow.setBackgroundColor(dark ? WINDOW_BACKGROUND.dark : WINDOW_BACKGROUND.light).catch(() => {});
    if (stopped) return;
    await currentWindow.setTheme(theme).catch(() => {});
    // WebKitGTK fires no change event on the colour-scheme query when the window theme changes, so
    // in "system" mode the page reads the query again once the host has handed the theme back.
    if (!stopped && theme === null && readThemeMode() === "system") applyThemeMode("system");
  };

  // A mode change usually also changes the class: one apply for both.
  let scheduled = false;
  const schedule = () => {
    if (scheduled) return;
    scheduled = true;
    queueMicrotask(() => {
      scheduled = false;
      void apply();
    });
  };

  void apply();
  const observer = new MutationObserver(schedule);
  observer.observe(root, { attributes: true, attributeFilter: ["class"] });
  // A change of mode alone (dark to system on a dark desktop) leaves the class as it was.
  const unsubscribe = subscribeThemeMode((next) => {
    mode = next;
    schedule();
  });
  // WebKitGTK updates the colour-scheme query when the desktop's theme changes but fires its change
  // event only now and then, so the host says when to read it again.
  let stopListening: StopFunction | null = null;
  listenToHost("shell:theme-changed", () => {
    if (readThemeMode() === "system") applyThemeMode("system");
  }).then(
    (stop) => (stopped ? stop() : (stopListening = stop)),
    () => {},
  );

  return () => {
    stopped = true;
    stopListening?.();
    unsubscribe();
    root.removeAttribute(DESKTOP_RUNTIME_ATTRIBUTE);
    observer.disconnect();
  };
}
