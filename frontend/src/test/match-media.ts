import { vi } from "vitest";

/** A controllable "(prefers-color-scheme: dark)" for jsdom, which has no media queries. */
export function fakeColorScheme(initiallyDark: boolean) {
  let dark = initiallyDark;
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    get matches() {
      return dark;
    },
    media: "(prefers-color-scheme: dark)",
    addEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
  };
  vi.stubGlobal("matchMedia", vi.fn(() => query));
  return {
    setDark(value: boolean) {
      dark = value;
      for (const listener of [...listeners]) listener({ matches: value } as MediaQueryListEvent);
    },
    listenerCount: () => listeners.size,
  };
}
