// Reaction to the native menu's events, for the root layout: navigation and the update check. On the
// website it does nothing. The host's own start-up update events ("update:…") are not listened to.
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { useFlash } from "@/components/ui/flash";
import { isDesktopRuntime } from "./bridge";
import { menuTarget } from "./menu-target";
import { listenToHost } from "./shell-services";
import { runUpdateCheck, updateFailureText } from "./update-check";

export function useShellMenuEvents(): void {
  const navigate = useNavigate();
  const { flash } = useFlash();

  useEffect(() => {
    if (!isDesktopRuntime()) return;
    let stopped = false;
    let checking = false;
    const stops: (() => void)[] = [];
    // A listener whose registration completes after the stop is stopped at once.
    const keep = (stop: () => void) => {
      if (stopped) stop();
      else stops.push(stop);
    };

    const onNavigate = (payload: unknown) => {
      void navigate(menuTarget(payload));
    };
    const onCheckForUpdates = async () => {
      if (checking) return;
      checking = true;
      flash({ tone: "info", title: "Checking for updates…" });
      try {
        const result = await runUpdateCheck();
        if (result.status === "current") flash({ tone: "info", title: "Trovena is up to date" });
      } catch (failure) {
        flash({ tone: "error", title: "Couldn't check for updates", description: updateFailureText(failure) });
      } finally {
        checking = false;
      }
    };

    void (async () => {
      try {
        keep(await listenToHost("menu:navigate", onNavigate));
        if (stopped) return;
        keep(await listenToHost("menu:check-for-updates", () => void onCheckForUpdates()));
      } catch (failure) {
        console.error("Couldn't listen to the menu's events", failure);
      }
    })();

    return () => {
      stopped = true;
      for (const stop of stops.splice(0)) stop();
    };
  }, [navigate, flash]);
}
