import { useEffect } from "react";

// One count shared by every drawer of the page: the scroll root stays locked until the last lock goes.
let lockCount = 0;
let lockedElement: HTMLElement | null = null;
let scrollRoot: HTMLElement | null = null;

/** Registers the element that scrolls the page (the database shell's main area); null unregisters. */
export function setScrollRoot(element: HTMLElement | null): void {
  scrollRoot = element;
}

/** The registered scroll root, else the document's scrolling element. */
export function getScrollRoot(): HTMLElement {
  return scrollRoot ?? ((document.scrollingElement as HTMLElement | null) ?? document.documentElement);
}

function takeLock(): void {
  if (lockCount === 0) {
    lockedElement = getScrollRoot();
    lockedElement.style.overflow = "hidden";
  }
  lockCount += 1;
}

function releaseLock(): void {
  if (lockCount === 0) return;
  lockCount -= 1;
  if (lockCount === 0 && lockedElement) lockedElement.style.overflow = "";
}

/** Clears every lock, such as one left by a drawer whose page was navigated away from. */
export function resetScrollLock(): void {
  lockCount = 0;
  if (lockedElement) lockedElement.style.overflow = "";
  getScrollRoot().style.overflow = "";
  lockedElement = null;
}

/** Holds a lock of the scroll root while mounted with `locked` true. */
export function useScrollLock(locked: boolean): void {
  useEffect(() => {
    if (!locked) return;
    takeLock();
    return releaseLock;
  }, [locked]);
}
