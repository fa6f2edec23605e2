import { vi } from "vitest";
import type { ShellBridge } from "@/desktop/bridge";

export type InvokeHandler = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

/** Puts a bridge object on `window` as the desktop shell does; `removeShellBridge` takes it away. */
export function installShellBridge(invoke: InvokeHandler) {
  const bridge: ShellBridge = {
    invoke: vi.fn(invoke),
    listen: vi.fn(async () => () => {}),
  };
  Object.defineProperty(window, "__TROVENA_SHELL__", { value: bridge, configurable: true, writable: true });
  return bridge;
}

export function removeShellBridge(): void {
  delete (window as { __TROVENA_SHELL__?: unknown }).__TROVENA_SHELL__;
}
