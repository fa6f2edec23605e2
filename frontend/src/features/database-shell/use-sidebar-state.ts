import { useCallback, useEffect, useRef, useState, type FocusEvent, type MouseEvent } from "react";

/** How long the pointer must rest on the sidebar before it expands. */
export const HOVER_DELAY_MS = 700;
/** How long width changes skip their animation after a click collapsed the sidebar. */
export const TRANSITION_RELEASE_MS = 50;

function isKeyboardFocus(element: Element): boolean {
  try {
    return element.matches(":focus-visible");
  } catch {
    return false;
  }
}

/**
 * The sidebar's expansion: the pointer resting on it, keyboard focus inside it, and a click on one of
 * its links, which snaps it shut until the pointer has left and rested on it again.
 */
export function useSidebarState() {
  const [hovered, setHovered] = useState(false);
  const [focusInside, setFocusInside] = useState(false);
  const [collapsedByClick, setCollapsedByClick] = useState(false);
  const [suppressTransition, setSuppressTransition] = useState(false);
  const hoverTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const releaseTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(
    () => () => {
      clearTimeout(hoverTimer.current);
      clearTimeout(releaseTimer.current);
    },
    [],
  );

  const onPointerEnter = useCallback(() => {
    clearTimeout(hoverTimer.current);
    hoverTimer.current = setTimeout(() => setHovered(true), HOVER_DELAY_MS);
  }, []);

  const onPointerLeave = useCallback(() => {
    clearTimeout(hoverTimer.current);
    setHovered(false);
    setCollapsedByClick(false);
  }, []);

  const onFocus = useCallback((event: FocusEvent<HTMLElement>) => {
    if (isKeyboardFocus(event.target)) setFocusInside(true);
  }, []);

  const onBlur = useCallback((event: FocusEvent<HTMLElement>) => {
    const next = event.relatedTarget;
    if (!(next instanceof Node) || !event.currentTarget.contains(next)) setFocusInside(false);
  }, []);

  const onLinkClick = useCallback(
    (event: MouseEvent<HTMLElement>) => {
      clearTimeout(hoverTimer.current);
      if (hovered || focusInside) setSuppressTransition(true);
      setCollapsedByClick(true);
      setHovered(false);
      setFocusInside(false);
      event.currentTarget.blur();
      clearTimeout(releaseTimer.current);
      releaseTimer.current = setTimeout(() => setSuppressTransition(false), TRANSITION_RELEASE_MS);
    },
    [hovered, focusInside],
  );

  const expanded = (hovered && !collapsedByClick) || focusInside;
  return { expanded, suppressTransition, onPointerEnter, onPointerLeave, onFocus, onBlur, onLinkClick };
}
