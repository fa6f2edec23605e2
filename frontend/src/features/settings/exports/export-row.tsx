import { Download } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { buttonVariants } from "@/components/ui/button";
import { cn } from "@/lib/utils";
import { useArchiveDownload } from "./archive-download";
import { exportLine, statusLook, type DatabaseExport } from "./export-records";

export function ExportStatusBadge({ status }: { status: string }) {
  const look = statusLook(status);
  return <Badge variant={look.variant}>{look.badge}</Badge>;
}

function DownloadLink({ url }: { url: string }) {
  const download = useArchiveDownload(url);
  return (
    <a href={url} onClick={download} className={cn(buttonVariants({ variant: "outline", size: "sm" }), "shrink-0")}>
      <Download aria-hidden="true" data-icon="inline-start" />
      Download
    </a>
  );
}

export function ExportRow({ item }: { item: DatabaseExport }) {
  const look = statusLook(item.status);
  const Icon = look.icon;
  const downloadable = item.status === "ready" && item.download_url !== null && item.download_url !== "";
  return (
    <li className="flex items-center gap-3 px-4 py-3" data-export-id={item.id}>
      <span className={cn("flex size-9 shrink-0 items-center justify-center rounded-lg", look.tint)}>
        <Icon aria-hidden="true" className="size-4" />
      </span>
      <div className="flex min-w-0 flex-1 flex-col gap-0.5">
        <div className="flex min-w-0 items-center gap-2">
          <span className="truncate text-sm font-medium">{item.archive_filename ?? `Export #${item.id}`}</span>
          <ExportStatusBadge status={item.status} />
        </div>
        <span className="text-xs text-muted-foreground">{exportLine(item)}</span>
        {item.failure_message ? <span className="text-xs break-words text-destructive">{item.failure_message}</span> : null}
      </div>
      {downloadable ? (
        <DownloadLink url={item.download_url!} />
      ) : (
        <span className="shrink-0 text-xs text-muted-foreground" data-testid="export-status-text">
          {look.text}
        </span>
      )}
    </li>
  );
}
