// The object the desktop shell places on `window` before any page script runs.

export const SHELL_BRIDGE_NAME = "__TROVENA_SHELL__";

export interface ShellBridge {
  /** Resolves with the command's JSON result; rejects with the command's error string. */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Resolves to a function that stops listening. */
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __TROVENA_SHELL__?: ShellBridge;
  }
}

/** True when the page runs inside the desktop host (the bridge is an own property of `window`). */
export function isDesktopRuntime(): boolean {
  return typeof window !== "undefined" && Object.prototype.hasOwnProperty.call(window, SHELL_BRIDGE_NAME);
}

/**
 * A rejection as the host gave it: a web view that rejects with an Error (as WebKit's message
 * replies do) is unwrapped to its message.
 */
export function plainRejection(reason: unknown): unknown {
  return reason instanceof Error ? reason.message : reason;
}
