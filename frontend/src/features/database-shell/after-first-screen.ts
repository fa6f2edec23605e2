import type { QueryClient } from "@tanstack/react-query";

// Longest wait for the screen's requests: a slow one does not keep the popups from loading.
const SETTLE_LIMIT_MS = 2000;

/**
 * Runs `task` once the screen's requests have answered (or after a while) and the browser is idle,
 * so that modules loaded ahead of need never take the main thread from the first screen. Returns a
 * function that cancels it.
 */
export function afterFirstScreen(queryClient: QueryClient, task: () => void): () => void {
  let done = false;
  let idle: (() => void) | null = null;
  const whenIdle = () => {
    if (done) return;
    done = true;
    unsubscribe();
    clearTimeout(limit);
    if (typeof window.requestIdleCallback === "function") {
      const handle = window.requestIdleCallback(task, { timeout: 1000 });
      idle = () => window.cancelIdleCallback(handle);
    } else {
      const handle = setTimeout(task, 0);
      idle = () => clearTimeout(handle);
    }
  };
  const check = () => {
    if (queryClient.isFetching() === 0) whenIdle();
  };
  const unsubscribe = queryClient.getQueryCache().subscribe(check);
  const limit = setTimeout(whenIdle, SETTLE_LIMIT_MS);
  // The page's own requests start in its effects, which have run before the shell's.
  check();
  return () => {
    done = true;
    unsubscribe();
    clearTimeout(limit);
    idle?.();
  };
}
