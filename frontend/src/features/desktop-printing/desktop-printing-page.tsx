import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Navigate, Link, useNavigate } from "react-router";
import { Save, X } from "lucide-react";
import { isDesktopRuntime } from "@/api/shell";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { useFlash } from "@/components/ui/flash";
import { PageLoader } from "@/components/ui/page-loader";
import { usePageTitle } from "@/lib/page-title";
import { EMPTY_PRINTING_CONFIG, saveDesktopPrintingConfig, type DesktopPrintingConfig } from "./desktop-printing";
import { PrinterSettingsCard } from "./printer-settings-card";
import { hasUnsavedChanges } from "./printing-draft";
import {
  desktopPrintingConfigQuery,
  labelProfilesQuery,
  printingErrorText,
  systemPrintersQuery,
} from "./queries";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { desktopPrintingKeys } from "@/lib/query-keys";

/** `/desktop/printing`: the label printers of this machine; on the website it does not exist. */
export function DesktopPrintingPage() {
  usePageTitle("Local printers");
  if (!isDesktopRuntime()) return <Navigate to="/databases" replace />;
  return <LocalPrintersScreen />;
}

function historyIndex(): number {
  const state: unknown = window.history.state;
  const idx = state !== null && typeof state === "object" ? (state as { idx?: unknown }).idx : undefined;
  return typeof idx === "number" ? idx : 0;
}

function LocalPrintersScreen() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { flash } = useFlash();
  const config = useQuery(desktopPrintingConfigQuery(true));
  const profiles = useQuery(labelProfilesQuery(true));
  const queues = useQuery(systemPrintersQuery(true));
  const [draft, setDraft] = useState<DesktopPrintingConfig>(EMPTY_PRINTING_CONFIG);

  // A failed load, a reload included, leaves no settings: the cache may still hold the last good
  // answer, but what is shown and compared against is nothing, so nothing can be saved.
  const loaded = config.isError ? undefined : config.data;

  // Whatever the page has loaded replaces the draft: first load, a refetch, a save, a failure.
  useEffect(() => {
    if (loaded) setDraft(loaded.printing);
    else if (config.isError) setDraft(EMPTY_PRINTING_CONFIG);
  }, [loaded, config.isError]);

  const save = useGuardedMutation({
    mutationFn: saveDesktopPrintingConfig,
    onSuccess: (view) => {
      queryClient.setQueryData(desktopPrintingKeys.config, view);
      setDraft(view.printing);
      flash({ title: "Saved local printers" });
    },
    onError: (error) => {
      flash({ tone: "error", title: "Couldn't save local printers", description: printingErrorText(error) });
    },
  });

  const unsaved = hasUnsavedChanges(loaded?.printing, draft);
  const close = () => {
    if (historyIndex() > 0) void navigate(-1);
    else void navigate("/databases", { replace: true });
  };

  if (config.isPending && config.fetchStatus !== "idle") {
    return <PageLoader label="Loading local printers..." className="min-h-screen" />;
  }

  return (
    <main className="mx-auto flex w-full max-w-3xl flex-col gap-5 px-4 py-6 sm:px-6 sm:py-10">
      <header className="flex flex-wrap items-end gap-3">
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <Link to="/databases" className="text-xs font-medium text-muted-foreground hover:text-foreground">
            Databases
          </Link>
          <h1 className="font-heading text-2xl font-semibold tracking-[-0.02em]">Local printers</h1>
        </div>
        <div className="flex items-center gap-2">
          <Button
            onClick={() => save.mutate(draft)}
            disabled={!unsaved || save.isPending}
            loading={save.isPending}
          >
            {save.isPending ? null : <Save aria-hidden="true" data-icon="inline-start" />}
            Save
          </Button>
          <Button variant="ghost" size="icon" aria-label="Close local printers" onClick={close}>
            <X aria-hidden="true" />
          </Button>
        </div>
      </header>
      {config.isError ? (
        <Notice tone="error" title="Couldn't load local printers">
          {printingErrorText(config.error)}
        </Notice>
      ) : null}
      <PrinterSettingsCard draft={draft} onChange={setDraft} profiles={profiles} queues={queues} />
    </main>
  );
}
