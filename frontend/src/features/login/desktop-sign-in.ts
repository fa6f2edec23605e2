import { invokeShell } from "@/api/shell";

export interface DesktopSignInCallbacks {
  /** Called once the host holds a token for the backend origin. */
  onComplete: () => Promise<void> | void;
  /** Called with the text of a failed sign-in (or of a failed `onComplete`). */
  onError: (text: string) => void;
}

export interface DesktopSignInHandle {
  /** Stops the host's sign-in; a late result of this attempt is then ignored. */
  cancel: () => void;
}

export function desktopSignInFailureText(failure: unknown): string {
  if (failure instanceof Error && failure.message !== "") return failure.message;
  if (typeof failure === "string" && failure !== "") return failure;
  return "Couldn't open the sign-in window.";
}

/** Asks the host to run the browser sign-in. */
export function startDesktopSignIn({ onComplete, onError }: DesktopSignInCallbacks): DesktopSignInHandle {
  let active = true;
  void (async () => {
    try {
      await invokeShell("start_desktop_auth");
      if (!active) return;
      await onComplete();
    } catch (failure) {
      if (!active) return;
      onError(desktopSignInFailureText(failure));
    }
  })();
  return {
    cancel() {
      active = false;
      // The host then ends its wait with its cancellation message, which this attempt does not show.
      invokeShell("cancel_desktop_auth").catch(() => {});
    },
  };
}
