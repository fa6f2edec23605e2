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
    // Narrow: button and status line stacked, stretched. From sm: one row, the button at the end and
    // the status line filling the rest, a long failure wrapping within it; the button stays at the
    // top, in line with the footer's Close, and the text starts level with its label.
    <div data-slot="update-check" className="flex min-w-0 flex-1 flex-col items-stretch gap-2 sm:flex-row-reverse sm:items-start">
      <Button variant="secondary" loading={checking} onClick={() => void check()}>
        {checking ? null : <RefreshCw aria-hidden="true" data-icon="inline-start" />}
        Check for updates
      </Button>
      <p
        role="status"
        aria-live="polite"
        className={cn("min-w-0 text-sm wrap-anywhere sm:flex-1 sm:py-1.5", status?.tone === "error" ? "text-destructive" : "text-muted-foreground")}
      >
        {status?.text ?? ""}
      </p>
    </div>
  );
}
