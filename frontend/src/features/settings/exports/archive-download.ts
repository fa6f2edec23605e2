// The website's Download of a ready archive. Followed blindly, an archive that has expired meanwhile
// would replace the app with the service's error answer; so the address is asked first, and only an
// archive that is there is followed (it comes as an attachment: the page stays). Inside the desktop
// host the web view follows the link itself, and the host reports a failed download.
import { useCallback, useEffect, useRef, type MouseEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { ApiError, type ApiErrorInfo } from "@/api/errors";
import { useFlash } from "@/components/ui/flash";
import { isDesktopRuntime } from "@/desktop/bridge";
import { useDatabase } from "@/features/database-shell/database-context";
import { exportKeys } from "@/lib/query-keys";
import { exportErrorMessage } from "./export-records";

function serviceErrorOf(text: string): ApiErrorInfo | null {
  try {
    const error = (JSON.parse(text) as { error?: unknown }).error;
    if (typeof error === "object" && error !== null && typeof (error as { code?: unknown }).code === "string") return error as ApiErrorInfo;
  } catch {
    // Not the service's error shape.
  }
  return null;
}

/** Resolves with nothing when the archive is there (its bytes are not read), else with its refusal. */
async function askForArchive(url: string, signal: AbortSignal): Promise<ApiError | null> {
  const response = await fetch(url, { signal, credentials: "omit", cache: "no-store" });
  if (response.ok) {
    void response.body?.cancel().catch(() => {});
    return null;
  }
  const text = await response.text();
  const error = serviceErrorOf(text) ?? { code: "unknown_error", description: `Request failed with status ${response.status}.` };
  return new ApiError(error, { status: response.status, statusText: response.statusText, requestUrl: url, responseUrl: response.url, responseType: response.type });
}

/**
 * The click handler of one row's Download link. One check runs at a time; a check still under way when
 * the row goes away is dropped. A refusal shows as a flash and has the list loaded again, which then
 * shows what the service made of the archive; an address that cannot be asked is followed as it is.
 */
export function useArchiveDownload(url: string) {
  const databaseId = useDatabase().id;
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  // Aborted when the row goes away; a check runs at a time.
  const alive = useRef<AbortSignal | null>(null);
  const checking = useRef(false);
  useEffect(() => {
    const controller = new AbortController();
    alive.current = controller.signal;
    return () => controller.abort();
  }, []);

  return useCallback(
    (event: MouseEvent<HTMLAnchorElement>) => {
      if (isDesktopRuntime() || event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
      event.preventDefault();
      const signal = alive.current;
      if (signal === null || checking.current) return;
      checking.current = true;
      askForArchive(url, signal).then(
        (refusal) => {
          checking.current = false;
          if (signal.aborted) return;
          if (refusal === null) {
            window.location.assign(url);
            return;
          }
          flash({ tone: "error", title: "Download failed", description: exportErrorMessage(refusal, "Please try again.") });
          void queryClient.invalidateQueries({ queryKey: exportKeys.list(databaseId) });
        },
        () => {
          checking.current = false;
          if (!signal.aborted) window.location.assign(url);
        },
      );
    },
    [url, databaseId, flash, queryClient],
  );
}
