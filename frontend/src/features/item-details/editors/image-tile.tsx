import { ImageOff } from "lucide-react";
import { AmbientPhoto } from "@/components/ui/ambient-photo";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { useBrokenImage } from "@/lib/use-broken-image";
import { cn } from "@/lib/utils";

export interface ImageTileProps {
  label: string;
  previewUrl: string | null;
  status?: string | null;
  primary: boolean;
  onMakePrimary: () => void;
  onRetry?: () => void;
  onRemove: () => void;
}

const failed = (status: string) => status.includes("failed") || status.includes("Couldn't");

export function ImageTile({ label, previewUrl, status, primary, onMakePrimary, onRetry, onRemove }: ImageTileProps) {
  const preview = useBrokenImage(previewUrl);
  return (
    <li data-slot="image-tile" aria-label={label} className="flex min-w-0 flex-col gap-2 rounded-md border p-2">
      <div className="relative aspect-[4/3] overflow-hidden rounded-sm bg-muted">
        {previewUrl && !preview.broken ? (
          <AmbientPhoto src={previewUrl} alt={label} onError={preview.onError} />
        ) : (
          <div className="flex size-full flex-col items-center justify-center gap-1 text-xs text-muted-foreground">
            <ImageOff aria-hidden="true" className="size-6" />
            {previewUrl ? "No preview" : "Preview after save"}
          </div>
        )}
      </div>
      <div className="flex min-w-0 items-center gap-1.5">
        <span className="min-w-0 truncate text-sm font-medium">{label}</span>
        {primary ? <Badge variant="soft-primary">Primary</Badge> : null}
      </div>
      {status ? (
        <p role="status" className={cn("text-xs break-words", failed(status) ? "text-destructive" : "text-muted-foreground")}>
          {status}
        </p>
      ) : null}
      <div className="flex flex-wrap gap-1.5">
        <Button type="button" variant="outline" size="xs" disabled={primary} onClick={onMakePrimary}>
          {primary ? "Primary" : "Make primary"}
        </Button>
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
