import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Archive, RefreshCw, Trash2 } from "lucide-react";
import { exportsApi } from "@/api/databases";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card, CardAction, CardDescription, CardHeader, CardTitle } from "@/components/ui/card";
import { useFlash } from "@/components/ui/flash";
import { PageLoader } from "@/components/ui/page-loader";
import { useDatabase } from "@/features/database-shell/database-context";
import { usePageTitle } from "@/lib/page-title";
import { ExportRow } from "./exports/export-row";
import { ExportStatTile } from "./exports/export-stat-tile";
import { exportErrorMessage, isActive, POLL_MS, type DatabaseExport } from "./exports/export-records";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { exportKeys } from "@/lib/query-keys";

export { exportErrorMessage } from "./exports/export-records";

export function ExportsPage() {
  const database = useDatabase();
  const isOwner = database.role === "owner";
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  usePageTitle(`Exports - ${database.name}`);
  const key = exportKeys.list(database.id);
  const exports = useQuery({
    queryKey: key,
    queryFn: async () => ((await exportsApi.list(database.id)).exports ?? []) as unknown as DatabaseExport[],
    enabled: isOwner,
    refetchInterval: (query) => (query.state.data?.some(isActive) ? POLL_MS : false),
  });
  const start = useGuardedMutation({
    mutationFn: () => exportsApi.create(database.id),
    // Busy until the list loaded again shows the new export, so a second click can't meet it running.
    onSuccess: async () => {
      await queryClient.invalidateQueries({ queryKey: key });
      flash({ title: "Export queued", description: "We'll email you when the archive is ready." });
    },
    onError: (error) =>
      flash({ tone: "error", title: "Couldn't start export", description: exportErrorMessage(error, "Please try again.") }),
  });

  if (!isOwner) {
    return (
      <div className="flex w-full max-w-4xl flex-col gap-5">
        <Notice tone="warning" title="Owner access required">
          Only database owners can request and download exports.
        </Notice>
      </div>
    );
  }
  if (exports.isPending) {
    return (
      <div className="flex w-full max-w-4xl flex-col gap-5">
        <Card>
          <PageLoader label="Loading exports..." />
        </Card>
      </div>
    );
  }
  if (exports.isError) {
    return (
      <div className="flex w-full max-w-4xl flex-col gap-5">
        <Notice tone="error" title="Couldn't load exports">
          {exports.error.message}
        </Notice>
      </div>
    );
  }

  const list = exports.data;
  const active = list.find(isActive);
  const startAllowed = active === undefined;

  return (
    <div className="flex w-full max-w-4xl flex-col gap-5">
      <header className="flex flex-col gap-3 sm:flex-row sm:items-start">
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <h1 className="font-heading text-2xl font-semibold tracking-[-0.02em]">Exports</h1>
          <p className="text-sm text-muted-foreground">
            Create a zip containing an item CSV plus every attached item image and document.
          </p>
        </div>
        <Button className="self-start" disabled={!startAllowed} loading={start.isPending} onClick={() => start.mutate()}>
          {start.isPending ? null : <Archive aria-hidden="true" data-icon="inline-start" />}
          Start export
        </Button>
      </header>
      {active ? (
        <Notice tone="info" title="Export in progress">
          The background worker is packaging your CSV and attached files.
        </Notice>
      ) : null}
      <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
        <ExportStatTile
          icon={Archive}
          label="Archive contents"
          value="CSV + files"
          detail="Images and documents keep item tags in their filenames."
        />
        <ExportStatTile icon={Trash2} label="Retention" value="7 days" detail="Ready archives are automatically removed after expiry." />
      </div>
      <Card className="pb-0">
        <CardHeader className="border-b">
          <CardTitle>Export History</CardTitle>
          <CardDescription>Ready exports can be downloaded until their expiry date.</CardDescription>
          <CardAction>
            <Button variant="outline" size="sm" onClick={() => void queryClient.invalidateQueries({ queryKey: key })}>
              <RefreshCw aria-hidden="true" data-icon="inline-start" />
              Refresh
            </Button>
          </CardAction>
        </CardHeader>
        {list.length === 0 ? (
          <div className="flex flex-col items-center gap-2 px-6 pt-4 pb-10 text-center">
            <Archive aria-hidden="true" className="size-8 text-muted-foreground" />
            <p className="text-sm font-medium">No exports yet</p>
            <p className="text-sm text-muted-foreground">Start an export to create the first archive for this database.</p>
          </div>
        ) : (
          <ul className="divide-y" aria-label="Export History">
            {list.map((item) => (
              <ExportRow key={item.id} item={item} />
            ))}
          </ul>
        )}
      </Card>
    </div>
  );
}
