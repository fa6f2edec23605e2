import { useEffect, useState } from "react";
import { useIsFetching, useIsMutating } from "@tanstack/react-query";
import { LoaderCircle } from "lucide-react";
import { cn } from "@/lib/utils";

/** Activity shorter than this never shows the indicator. */
export const FETCH_INDICATOR_DELAY_MS = 200;

/** A spinner for queries and writes anywhere in the cache that take a noticeable time. */
export function FetchIndicator() {
  const active = useIsFetching() + useIsMutating() > 0;
  const [visible, setVisible] = useState(false);
  useEffect(() => {
    if (!active) {
      setVisible(false);
      return;
    }
    const timer = setTimeout(() => setVisible(true), FETCH_INDICATOR_DELAY_MS);
    return () => clearTimeout(timer);
  }, [active]);
  return (
    <div
      data-slot="fetch-indicator"
      data-visible={visible ? "" : undefined}
      role="status"
      aria-live="polite"
      aria-label={active ? "Refreshing data" : undefined}
      className={cn(
        "flex size-8 shrink-0 items-center justify-center text-muted-foreground",
        // Fades in, and hides at once.
        visible ? "opacity-100 transition-opacity duration-150" : "opacity-0",
      )}
    >
      {/* Only while shown: a spinning icon, even a transparent one, has the browser draw a new frame
          sixty times a second, which without a GPU keeps several cores busy on an idle page. */}
      {visible ? <LoaderCircle aria-hidden="true" className="size-4 animate-spin" /> : null}
    </div>
  );
}
