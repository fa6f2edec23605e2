import { useCallback } from "react";
import { Outlet } from "react-router";
import { useDownloadNotices } from "@/desktop/download-notices";
import { useShellMenuEvents } from "@/desktop/menu-events";
import { setThemeMode } from "@/lib/theme";
import { useKeyboardShortcut } from "@/lib/use-keyboard-shortcut";

/** The root layout: the theme keys (never paused), the desktop menu and download events, the matched route. */
export function AppRoot() {
  // Never paused, also not by an open menu, whose typeahead would otherwise take the letter.
  useKeyboardShortcut("l", useCallback(() => setThemeMode("light"), []), { shift: true, capture: true });
  useKeyboardShortcut("d", useCallback(() => setThemeMode("dark"), []), { shift: true, capture: true });
  useKeyboardShortcut("s", useCallback(() => setThemeMode("system"), []), { shift: true, capture: true });
  useShellMenuEvents();
  useDownloadNotices();
  return (
    <div className="min-h-screen">
      <Outlet />
    </div>
  );
}
