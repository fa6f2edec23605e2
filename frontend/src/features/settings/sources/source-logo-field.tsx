import { ImageIcon } from "lucide-react";
import type { SingleImageUploadState } from "@/features/uploads";
import { Button } from "@/components/ui/button";
import { FileButtonLabel } from "@/components/ui/file-button-label";
import { Label } from "@/components/ui/label";
import { Spinner } from "@/components/ui/spinner";

export const LOGO_ACCEPT = "image/svg+xml,image/png,image/jpeg,image/gif,image/webp,image/heic,image/heif";

export interface SourceLogoFieldProps {
  inputId: string;
  upload: SingleImageUploadState;
  /** The stored logo (edit drawer only). */
  currentUrl?: string | null;
  removeMarked?: boolean;
  /** Present in the edit drawer only. */
  onMarkRemove?: (marked: boolean) => void;
  onChoose: (file: File | null) => void;
  onClear: () => void;
  onRetry: () => void;
}

export function logoStatus(upload: SingleImageUploadState, current: string | null, removeMarked: boolean): string {
  if (upload.isUploading) return "Uploading logo...";
  if (upload.signedId !== null) return "Logo uploaded";
  if (upload.error !== null) return "Upload failed";
  if (removeMarked) return "Logo will be removed";
  if (current) return "Current logo";
  return "No logo selected";
}

export function logoHint(upload: SingleImageUploadState, current: string | null, removeMarked: boolean): string {
  if (upload.file) return upload.file.name;
  if (current && !removeMarked) return "Choose a new image to replace it.";
  return "PNG, JPG, GIF, WebP, HEIC, HEIF, or SVG";
}

export function SourceLogoField({
  inputId,
  upload,
  currentUrl = null,
  removeMarked = false,
  onMarkRemove,
  onChoose,
  onClear,
  onRetry,
}: SourceLogoFieldProps) {
  const preview = upload.previewUrl ?? (currentUrl && !removeMarked ? currentUrl : null);
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={inputId}>Logo</Label>
      <div className="flex items-center gap-3 rounded-xl border p-3">
        <span className="flex size-14 shrink-0 items-center justify-center overflow-hidden rounded-lg border bg-muted text-muted-foreground">
          {preview ? (
            <img src={preview} alt="" className="size-full object-cover" />
          ) : (
            <ImageIcon aria-hidden="true" className="size-5" />
          )}
        </span>
        <div className="flex min-w-0 flex-1 flex-col gap-0.5">
          <p data-logo-status="" className="text-sm font-medium">
            {logoStatus(upload, currentUrl, removeMarked)}
          </p>
          <p className="truncate text-xs text-muted-foreground">{logoHint(upload, currentUrl, removeMarked)}</p>
        </div>
        {upload.isUploading ? <Spinner className="size-4 text-muted-foreground" /> : null}
      </div>
      {upload.error !== null ? <p className="text-sm text-destructive">{upload.error}</p> : null}
      <div className="flex flex-wrap gap-2">
        <input
          key={upload.inputKey}
          id={inputId}
          type="file"
          accept={LOGO_ACCEPT}
          className="peer sr-only"
          onChange={(event) => onChoose(event.target.files?.[0] ?? null)}
        />
        <FileButtonLabel htmlFor={inputId}>{preview ? "Replace logo" : "Choose logo"}</FileButtonLabel>
        {upload.file ? (
          <Button type="button" variant="ghost" size="sm" onClick={onClear}>
            Clear selection
          </Button>
        ) : null}
        {onMarkRemove && currentUrl && !upload.file && !removeMarked ? (
          <Button type="button" variant="ghost" size="sm" onClick={() => onMarkRemove(true)}>
            Remove current logo
          </Button>
        ) : null}
        {onMarkRemove && removeMarked ? (
          <Button type="button" variant="ghost" size="sm" onClick={() => onMarkRemove(false)}>
            Keep current logo
          </Button>
        ) : null}
        {upload.error !== null && upload.file ? (
          <Button type="button" variant="ghost" size="sm" onClick={onRetry}>
            Retry upload
          </Button>
        ) : null}
      </div>
    </div>
  );
}
