// The desktop platform's script interface, loaded on the first desktop call and never on the
// website. Every rejection is the host's plain string: a web view that rejects with an Error (as
// WebKit's message replies do) is unwrapped to its message.
import { plainRejection, SHELL_BRIDGE_NAME, type ShellBridge } from "./bridge";

function bridge(): ShellBridge {
  const value = window[SHELL_BRIDGE_NAME];
  if (!value) throw "The desktop shell bridge is not available.";
  return value;
}

export async function invoke(command: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return await (args === undefined ? bridge().invoke(command) : bridge().invoke(command, args));
  } catch (reason) {
    throw plainRejection(reason);
  }
}

export async function listen(event: string, handler: (payload: unknown) => void): Promise<() => void> {
  try {
    return await bridge().listen(event, handler);
  } catch (reason) {
    throw plainRejection(reason);
  }
}
