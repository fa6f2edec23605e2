import { vi } from "vitest";
import type { ShellBridge } from "@/desktop/bridge";

export type CommandHandler = (args: Record<string, unknown> | undefined) => unknown;

/**
 * A desktop shell bridge on `window` whose commands answer from `commands` (a handler that throws or
 * rejects rejects the call with that value, as the host rejects with its plain string) and whose host
 * events are sent with `emit`. Unknown commands reject as the shell does.
 */
export function installFakeShell(commands: Record<string, CommandHandler> = {}) {
  const calls: { command: string; args: Record<string, unknown> | undefined }[] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  let listenGate: Promise<void> = Promise.resolve();
  const bridge: ShellBridge = {
    invoke: vi.fn(async (command: string, args?: Record<string, unknown>) => {
      calls.push({ command, args });
      const handler = commands[command];
      if (!handler) throw `Command ${command} not found`;
      return handler(args);
    }),
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      await listenGate;
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => {
        listeners.get(event)?.delete(handler);
      };
    }),
  };
  Object.defineProperty(window, "__TROVENA_SHELL__", { value: bridge, configurable: true, writable: true });
  return {
    bridge,
    calls,
    commands,
    /** The names of the commands called, in order. */
    called: () => calls.map((call) => call.command),
    emit(event: string, payload?: unknown) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    /** Holds every listen registration until the returned function is called. */
    holdListens() {
      let release: () => void = () => {};
      listenGate = new Promise<void>((resolve) => (release = resolve));
      return release;
    },
  };
}

export function removeFakeShell(): void {
  delete (window as { __TROVENA_SHELL__?: unknown }).__TROVENA_SHELL__;
}
