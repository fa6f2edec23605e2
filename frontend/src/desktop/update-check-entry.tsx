import { useEffect, useState } from "react";
import { RefreshCw } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/utils";
import { runUpdateCheck, updateFailureText } from "./update-check";

type StatusLine = { tone: "info" | "error"; text: string } | null;

/** The About dialog's update check (desktop only): a button and a status line. */
export function UpdateCheckEntry({ open }: { open: boolean }) {
  const [checking, setChecking] = useState(false);
  const [status, setStatus] = useState<StatusLine>(null);

  // Closing the dialog clears the status line.
  useEffect(() => {
    if (!open) setStatus(null);
  }, [open]);

  const check = async () => {
    setChecking(true);
    setStatus(null);
    try {
      const result = await runUpdateCheck();
      if (result.status === "current") setStatus({ tone: "info", text: "You're on the latest version." });
    } catch (failure) {
      setStatus({ tone: "error", text: updateFailureText(failure) });
    } finally {
      setChecking(false);
    }
  };

  return (
    // The status line takes a row of its own under the buttons, so a long failure wraps at full width.
    <div
      data-slot="update-check"
      className="flex min-w-0 flex-1 flex-col items-stretch gap-2 sm:flex-row-reverse sm:flex-wrap sm:items-center sm:gap-y-0"
    >
      <Button variant="secondary" loading={checking} onClick={() => void check()}>
        {checking ? null : <RefreshCw aria-hidden="true" data-icon="inline-start" />}
        Check for updates
      </Button>
      <p
        role="status"
        aria-live="polite"
        className={cn("min-w-0 text-sm wrap-anywhere sm:order-last sm:mt-2 sm:basis-full sm:empty:mt-0", status?.tone === "error" ? "text-destructive" : "text-muted-foreground")}
      >
        {status?.text ?? ""}
      </p>
    </div>
  );
}
