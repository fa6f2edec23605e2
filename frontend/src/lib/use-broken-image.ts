import { useState } from "react";

/**
 * Whether the image at `src` failed to load (a file that passed the checks but is no real image),
 * with the handler for the image's error event; a new address starts afresh.
 */
export function useBrokenImage(src: string | null): { broken: boolean; onError: () => void } {
  const [brokenSrc, setBrokenSrc] = useState<string | null>(null);
  return { broken: src !== null && brokenSrc === src, onError: () => setBrokenSrc(src) };
}
