import { useEffect, useState } from "react";
import { localStorageOrNull } from "./storage";

export type ThemeMode = "light" | "dark" | "system";

export const THEME_STORAGE_KEY = "trovena.theme";
const DARK_QUERY = "(prefers-color-scheme: dark)";

type Subscriber = (mode: ThemeMode) => void;
const subscribers = new Set<Subscriber>();

export function readThemeMode(): ThemeMode {
  try {
    const storage = localStorageOrNull();
    if (!storage) return "system";
    const value = storage.getItem(THEME_STORAGE_KEY);
    return value === "light" || value === "dark" || value === "system" ? value : "system";
  } catch {
    return "system";
  }
}

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

export function applyThemeMode(mode: ThemeMode): void {
  const dark = mode === "dark" || (mode === "system" && systemPrefersDark());
  document.documentElement.classList.toggle("dark", dark);
}

export function setThemeMode(mode: ThemeMode): void {
  try {
    const storage = localStorageOrNull();
    if (mode === "system") storage?.removeItem(THEME_STORAGE_KEY);
    else storage?.setItem(THEME_STORAGE_KEY, mode);
  } catch {
    // Storage refused: the choice lasts for this page only.
  }
  applyThemeMode(mode);
  for (const subscriber of [...subscribers]) subscriber(mode);
}

/** Calls `subscriber` with each mode set from now on; returns the function that stops it. */
export function subscribeThemeMode(subscriber: (mode: ThemeMode) => void): () => void {
  subscribers.add(subscriber);
  return () => {
    subscribers.delete(subscriber);
  };
}

/** Applies the stored mode and follows the system preference while in "system" mode. */
export function startThemeSync(): () => void {
  const query = typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
  const onChange = () => {
    if (readThemeMode() === "system") applyThemeMode("system");
  };
  query?.addEventListener("change", onChange);
  applyThemeMode(readThemeMode());
  return () => query?.removeEventListener("change", onChange);
}

export function useTheme(): { mode: ThemeMode; setThemeMode: (mode: ThemeMode) => void } {
  const [mode, setMode] = useState<ThemeMode>(readThemeMode);
  useEffect(() => {
    subscribers.add(setMode);
    return () => {
      subscribers.delete(setMode);
    };
  }, []);
  return { mode, setThemeMode };
}
