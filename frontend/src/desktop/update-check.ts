import { isDesktopRuntime } from "./bridge";
import { processControl, updater } from "./shell-services";

export type UpdateCheckResult =
  | { status: "unsupported" }
  | { status: "current" }
  | { status: "installed"; version: string };

/**
 * Asks the release feed for a newer version; installs it and relaunches the application when there
 * is one. Only the desktop application updates; on the website the answer is "unsupported". Rejects
 * with the failure of any step unchanged.
 */
export async function runUpdateCheck(): Promise<UpdateCheckResult> {
  if (!isDesktopRuntime()) return { status: "unsupported" };
  const update = await updater.check();
  if (update === null || update === undefined) return { status: "current" };
  await updater.downloadAndInstall();
  await processControl.relaunch();
  return { status: "installed", version: String(update.version) };
}

/** The text of a failed update check: the error's message, the rejected string, else the fallback. */
export function updateFailureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "string") return failure;
  return "The update service could not be reached.";
}
