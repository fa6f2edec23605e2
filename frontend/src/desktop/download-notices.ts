// Feedback on the shell's downloads, for the root layout: a notice when one is saved (its file name,
// with "Show in folder") and when one fails (the reason). On the website it does nothing.
import { useEffect } from "react";
import { useFlash } from "@/components/ui/flash";
import { isDesktopRuntime } from "./bridge";
import { listenToHost, urlOpener } from "./shell-services";

export interface DownloadEvent {
  event: "started" | "finished" | "failed";
  path: string;
  error?: string;
}

function readDownloadEvent(payload: unknown): DownloadEvent | null {
  if (payload === null || typeof payload !== "object") return null;
  const { event, path, error } = payload as Record<string, unknown>;
  if (event !== "started" && event !== "finished" && event !== "failed") return null;
  return { event, path: typeof path === "string" ? path : "", ...(typeof error === "string" ? { error } : {}) };
}

export const fileNameOf = (path: string) => path.split("/").filter(Boolean).at(-1) ?? "";

export function useDownloadNotices(): void {
  const { flash } = useFlash();
  useEffect(() => {
    if (!isDesktopRuntime()) return;
    let stopped = false;
    let stop: (() => void) | null = null;
    const onDownload = (payload: unknown) => {
      const download = readDownloadEvent(payload);
      if (!download) return;
      const name = fileNameOf(download.path);
      if (download.event === "finished") {
        flash({
          title: "Download finished",
          description: name,
          action: {
            label: "Show in folder",
            onAction: () => {
              urlOpener.revealDownload(download.path).catch((failure: unknown) => {
                flash({ tone: "error", title: "Couldn't show the download", description: String(failure) });
              });
            },
          },
        });
      } else if (download.event === "failed") {
        const reason = download.error ?? "The download did not complete.";
        flash({ tone: "error", title: "Download failed", description: name ? `${name}: ${reason}` : reason });
      }
    };
    listenToHost("shell:download", onDownload).then(
      (unlisten) => {
        if (stopped) unlisten();
        else stop = unlisten;
      },
      (failure: unknown) => console.error("Couldn't listen to downloads", failure),
    );
    return () => {
      stopped = true;
      stop?.();
    };
  }, [flash]);
}
