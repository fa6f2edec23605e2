import { useLayoutEffect, useRef } from "react";

/**
 * Runs `action` in the commit that opens something (`open` turning true), and only then. A plain
 * layout effect on `open` also runs again when React hides and shows the subtree around it (a
 * Suspense boundary above it waiting for code), and a reset there would wipe what the user has typed
 * since the opening. In the commit, so it can never wipe a key typed right after the opening either.
 */
export function useOnOpening(open: boolean, action: () => void): void {
  const wasOpen = useRef(false);
  useLayoutEffect(() => {
    if (open && !wasOpen.current) action();
    wasOpen.current = open;
    // Only the opening counts; the action of the render that opened is the one to run.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
}
