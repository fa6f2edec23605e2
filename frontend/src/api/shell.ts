import { isDesktopRuntime } from "@/desktop/bridge";

export { isDesktopRuntime };

type ShellInterface = typeof import("@/desktop/shell-interface");
let shellInterface: Promise<ShellInterface> | null = null;

/** The desktop platform's script interface, loaded once on first use. */
export function loadShellInterface(): Promise<ShellInterface> {
  shellInterface ??= import("@/desktop/shell-interface");
  return shellInterface;
}

/**
 * Invokes a host command (or a shell built-in) by name. Rejects with the command's error value
 * unchanged: for the host's commands, a plain string.
 */
export async function invokeShell<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const shell = await loadShellInterface();
  return (await shell.invoke(command, args)) as T;
}
