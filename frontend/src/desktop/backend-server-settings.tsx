// The backend server panel of the desktop app: where API requests go, with save, test and reset.
// Renders nothing on the website.
import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Cable, Save, Server, Undo2 } from "lucide-react";
import { getBackendOrigin, resetBackendOrigin, setBackendOrigin, subscribeBackendOrigin } from "@/api/origin";
import { DEFAULT_BACKEND_ORIGIN } from "@/api/settings";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { DialogFooter } from "@/components/ui/dialog";
import { useFlash } from "@/components/ui/flash";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { cn } from "@/lib/utils";
import { isDesktopRuntime } from "./bridge";
import { testBackendConnection, type ConnectionTestResult } from "./connection-test";
import { resetSessionCache } from "./reset-session-cache";

export interface BackendServerSettingsProps {
  compact?: boolean;
  className?: string;
  hideHeader?: boolean;
  /** "dialog" puts the buttons into a dialog footer. */
  footer?: "inline" | "dialog";
}

type TestState = { status: "idle" } | ConnectionTestResult;

/** The text of a failed save or reset: the error's message, the rejected string, else the fallback. */
export function saveFailureText(failure: unknown, fallback: string): string {
  if (failure instanceof Error) return failure.message || fallback;
  if (typeof failure === "string" && failure !== "") return failure;
  return fallback;
}

export function DetailLines({ lines }: { lines: string[] }) {
  if (lines.length === 0) return null;
  return (
    <ul data-slot="detail-lines" className="mt-1 font-mono text-xs wrap-anywhere">
      {lines.map((line, index) => (
        <li key={index}>{line}</li>
      ))}
    </ul>
  );
}

export function BackendServerSettings(props: BackendServerSettingsProps) {
  // Asked once: the runtime does not change during the life of a page.
  const [desktop] = useState(isDesktopRuntime);
  return desktop ? <BackendServerPanel {...props} /> : null;
}

function BackendServerPanel({ compact = false, className, hideHeader = false, footer = "inline" }: BackendServerSettingsProps) {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const fieldId = "desktop-backend-origin";
  const headingId = useId();
  const [savedOrigin, setSavedOrigin] = useState(DEFAULT_BACKEND_ORIGIN);
  const [draft, setDraft] = useState(DEFAULT_BACKEND_ORIGIN);
  const [loading, setLoading] = useState(true);
  const [testing, setTesting] = useState(false);
  const [errorText, setErrorText] = useState<string | null>(null);
  const [test, setTest] = useState<TestState>({ status: "idle" });
  // Each test run and each edit of the draft takes a new number; an answer counts only for the latest.
  const testRun = useRef(0);
  const dropTest = () => {
    testRun.current += 1;
    setTesting(false);
    setTest({ status: "idle" });
  };

  useEffect(() => {
    let mounted = true;
    void getBackendOrigin({ force: true }).then((origin) => {
      if (!mounted) return;
      setSavedOrigin(origin);
      setDraft(origin);
      setLoading(false);
    });
    const unsubscribe = subscribeBackendOrigin((origin) => {
      setSavedOrigin(origin);
      setDraft(origin);
      dropTest();
    });
    return () => {
      mounted = false;
      unsubscribe();
    };
  }, []);

  const write = useGuardedMutation({
    mutationFn: (change: { write: () => Promise<string>; title: string; fallback: string }) => change.write(),
    onSuccess: (origin, { title }) => {
      setSavedOrigin(origin);
      setDraft(origin);
      resetSessionCache(queryClient);
      flash({ tone: "success", title, description: origin });
    },
    onError: (failure, { fallback }) => setErrorText(saveFailureText(failure, fallback)),
  });
  const saving = write.isPending;
  const store = (change: () => Promise<string>, title: string, fallback: string) => {
    setErrorText(null);
    dropTest();
    write.mutate({ write: change, title, fallback });
  };
  const save = () => store(() => setBackendOrigin(draft), "Saved backend server", "Couldn't save the backend server.");
  const reset = () => store(resetBackendOrigin, "Reset backend server", "Couldn't reset the backend server.");
  const runTest = async () => {
    setErrorText(null);
    const run = ++testRun.current;
    setTesting(true);
    const result = await testBackendConnection(draft);
    if (run !== testRun.current) return;
    setTest(result);
    setTesting(false);
  };

  const buttons: ReactNode = (
    <>
      <Button loading={saving} disabled={loading || saving || draft === savedOrigin} onClick={save}>
        <Save aria-hidden="true" data-icon="inline-start" />
        Save
      </Button>
      <Button variant="outline" loading={testing} disabled={loading || saving || testing} onClick={() => void runTest()}>
        <Cable aria-hidden="true" data-icon="inline-start" />
        Test
      </Button>
      <Button variant="ghost" disabled={loading || saving} onClick={reset}>
        <Undo2 aria-hidden="true" data-icon="inline-start" />
        Reset
      </Button>
    </>
  );

  return (
    <section
      data-slot="backend-server-settings"
      aria-labelledby={hideHeader ? undefined : headingId}
      aria-label={hideHeader ? "Backend server" : undefined}
      className={cn(
        "flex flex-col gap-4 border bg-card text-card-foreground",
        compact ? "rounded-lg p-3" : "rounded-2xl p-4 shadow-card dark:shadow-card-dark",
        className,
      )}
    >
      {hideHeader ? null : (
        <header className="flex items-start gap-3">
          <span className="flex size-8 shrink-0 items-center justify-center rounded-md bg-primary/10 text-primary">
            <Server aria-hidden="true" className="size-4" />
          </span>
          <div className="min-w-0">
            <h3 id={headingId} className="font-heading text-sm font-semibold">
              Backend server
            </h3>
            <p className="text-sm text-muted-foreground">Choose where this desktop app sends API requests.</p>
          </div>
        </header>
      )}
      <div className="flex flex-col gap-2">
        <Label htmlFor={fieldId}>Backend URL</Label>
        <Input
          id={fieldId}
          type="url"
          value={draft}
          placeholder={DEFAULT_BACKEND_ORIGIN}
          autoComplete="url"
          disabled={loading || saving}
          onChange={(event) => {
            setDraft(event.target.value);
            setErrorText(null);
            dropTest();
          }}
        />
        <p className="font-mono text-xs wrap-anywhere text-muted-foreground">API: {draft.replace(/\/+$/, "")}/api/v1</p>
      </div>
      {errorText !== null ? <Notice tone="error">{errorText}</Notice> : null}
      {test.status !== "idle" ? (
        <Notice tone={test.status} title={test.message}>
          <DetailLines lines={test.details} />
        </Notice>
      ) : null}
      {footer === "dialog" ? (
        <DialogFooter>{buttons}</DialogFooter>
      ) : (
        <div className="flex flex-col gap-2 sm:flex-row sm:justify-end">{buttons}</div>
      )}
    </section>
  );
}
