import { useMemo, useRef, type KeyboardEvent } from "react";

// Barcode scanners type a code as a fast burst of characters and end it with Enter, which would
// submit the form before the user has seen the code.

export interface ScannerGuardOptions {
  minBurstKeys: number;
  burstWindowMs: number;
  postBurstEnterWindowMs: number;
}

export const DEFAULT_SCANNER_GUARD: ScannerGuardOptions = {
  minBurstKeys: 3,
  burstWindowMs: 50,
  postBurstEnterWindowMs: 30,
};

const MEMORY_MS = 1000;

type GuardedKeyEvent = Pick<KeyboardEvent, "key" | "preventDefault" | "stopPropagation"> & {
  nativeEvent?: { isComposing?: boolean };
};

/** The guard's logic over a clock, apart from React. */
export function createScannerEnterGuard(
  options: Partial<ScannerGuardOptions> = {},
  now: () => number = () => performance.now(),
): (event: GuardedKeyEvent) => void {
  const { minBurstKeys, burstWindowMs, postBurstEnterWindowMs } = { ...DEFAULT_SCANNER_GUARD, ...options };
  let times: number[] = [];
  return (event) => {
    if (event.nativeEvent?.isComposing || event.key === "Process") return;
    const at = now();
    if (event.key === "Enter") {
      const burst = times.slice(-minBurstKeys);
      const first = burst[0];
      const last = burst[burst.length - 1];
      if (
        burst.length === minBurstKeys &&
        first !== undefined &&
        last !== undefined &&
        last - first <= burstWindowMs &&
        at - last <= postBurstEnterWindowMs
      ) {
        event.preventDefault();
        event.stopPropagation();
        times = [];
      }
      return;
    }
    if (Array.from(event.key).length !== 1) return;
    times.push(at);
    times = times.filter((time) => at - time <= MEMORY_MS);
  };
}

/** A key-down handler for a text field that swallows the Enter ending a scanner's burst. */
export function useScannerEnterGuard(options: Partial<ScannerGuardOptions> = {}): (event: KeyboardEvent) => void {
  const { minBurstKeys, burstWindowMs, postBurstEnterWindowMs } = options;
  const guard = useRef<ReturnType<typeof createScannerEnterGuard> | null>(null);
  return useMemo(() => {
    guard.current = createScannerEnterGuard({
      ...(minBurstKeys !== undefined ? { minBurstKeys } : {}),
      ...(burstWindowMs !== undefined ? { burstWindowMs } : {}),
      ...(postBurstEnterWindowMs !== undefined ? { postBurstEnterWindowMs } : {}),
    });
    return (event: KeyboardEvent) => guard.current?.(event);
  }, [minBurstKeys, burstWindowMs, postBurstEnterWindowMs]);
}
