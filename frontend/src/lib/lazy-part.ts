// Parts of a screen that are not needed for its first paint (dialogs opened from a button) live in
// modules of their own, loaded when first shown.
import { lazy, useEffect, useState, type ComponentType } from "react";

export interface LazyPart<P> {
  Component: ComponentType<P>;
  /** Starts loading the module ahead of its first render (when the pointer or focus reaches what opens it). */
  preload: () => void;
}

export function lazyPart<M, P>(load: () => Promise<M>, pick: (module: M) => ComponentType<P>): LazyPart<P> {
  let pending: Promise<M> | null = null;
  const loadOnce = () => (pending ??= load());
  const Component = lazy(async () => ({ default: pick(await loadOnce()) })) as unknown as ComponentType<P>;
  // A failed preload is left to the render, which reports it; the next preload tries again.
  const preload = () => void loadOnce().catch(() => (pending = null));
  return { Component, preload };
}

/**
 * `open` held back by one commit after mounting: a popup that mounts already open skips its opening
 * transition, so one that is loaded on its first opening mounts closed and opens right after.
 */
export function useOpenAfterMount(open: boolean): boolean {
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  return open && mounted;
}
