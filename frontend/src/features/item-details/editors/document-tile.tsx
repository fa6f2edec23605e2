import { FileText } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/utils";

export interface DocumentTileProps {
  label: string;
  detail: string;
  failed?: boolean;
  href?: string;
  onRetry?: () => void;
  onRemove: () => void;
}

export function DocumentTile({ label, detail, failed = false, href, onRetry, onRemove }: DocumentTileProps) {
  const body = (
    <>
      <FileText aria-hidden="true" className="size-5 shrink-0 text-muted-foreground" />
      <span className="min-w-0">
        <span className="block truncate text-sm font-medium">{label}</span>
        <span className={cn("block text-xs break-words", failed ? "text-destructive" : "text-muted-foreground")}>{detail}</span>
      </span>
    </>
  );
  return (
    <li data-slot="document-tile" aria-label={label} className="flex min-w-0 flex-col gap-2 rounded-md border p-2">
      {href ? (
        <a href={href} target="_blank" rel="noopener noreferrer" className="flex min-w-0 items-center gap-2 rounded-sm hover:underline">
          {body}
        </a>
      ) : (
        <div className="flex min-w-0 items-center gap-2">{body}</div>
      )}
      <div className="flex flex-wrap gap-1.5">
        {onRetry ? (
          <Button type="button" variant="outline" size="xs" onClick={onRetry}>
            Retry
          </Button>
        ) : null}
        <Button type="button" variant="ghost" size="xs" onClick={onRemove}>
          Remove
        </Button>
      </div>
    </li>
  );
}
