import { ImageOff, LoaderCircle } from "lucide-react";
import { Button } from "@/components/ui/button";
import { FileButtonLabel } from "@/components/ui/file-button-label";
import { Label } from "@/components/ui/label";
import type { ImageUploadEntry, ImageUploadsApi } from "@/features/uploads";
import { useBrokenImage } from "@/lib/use-broken-image";
import { cn } from "@/lib/utils";

function statusOf(entry: ImageUploadEntry, primary: boolean): string {
  if (entry.isUploading) return "Uploading...";
  if (entry.error !== null) return "Upload failed";
  if (entry.signedId !== null) return primary ? "Primary image" : "Uploaded";
  return "Waiting";
}

/** The file's preview, or the no-image glyph when it has none or it does not decode. */
function Thumb({ previewUrl }: { previewUrl: string | null }) {
  const { broken, onError } = useBrokenImage(previewUrl);
  if (previewUrl === null || broken) return <ImageOff aria-hidden="true" className="size-5" />;
  return <img src={previewUrl} alt="" onError={onError} className="size-full object-cover" />;
}

export function ImagePickerField({ uploads }: { uploads: ImageUploadsApi }) {
  const { images, primaryId, inputKey } = uploads.state;
  const primaryOf = (entry: ImageUploadEntry) => entry.id === (primaryId ?? images[0]?.id);
  return (
    <div className="grid gap-2">
      <Label>Images</Label>
      {images.length === 0 ? (
        <div className="rounded-lg border border-dashed px-4 py-6 text-center">
          <p className="text-sm font-medium">No images selected</p>
          <p className="text-sm text-muted-foreground">Add one or more item photos. The first image becomes primary.</p>
        </div>
      ) : (
        <ul aria-label="Images" className="grid gap-2 sm:grid-cols-2">
          {images.map((entry) => {
            const primary = primaryOf(entry);
            const name = entry.file?.name ?? "Image";
            return (
              <li key={entry.id} aria-label={name} className="flex min-w-0 gap-3 rounded-lg border p-2">
                <span className="flex size-16 shrink-0 items-center justify-center overflow-hidden rounded-md bg-muted text-muted-foreground">
                  <Thumb previewUrl={entry.previewUrl} />
                </span>
                <div className="grid min-w-0 flex-1 gap-1">
                  <span className="truncate text-sm font-medium">{name}</span>
                  <span className={cn("flex items-center gap-1 text-xs", entry.error ? "text-destructive" : "text-muted-foreground")}>
                    {entry.isUploading ? <LoaderCircle aria-hidden="true" className="size-3 animate-spin" /> : null}
                    {statusOf(entry, primary)}
                  </span>
                  {entry.error ? <span className="text-xs break-words text-destructive">{entry.error}</span> : null}
                  <div className="flex flex-wrap gap-1">
                    <Button type="button" size="xs" variant="outline" disabled={primary} onClick={() => uploads.setPrimary(entry.id)}>
                      {primary ? "Primary" : "Make primary"}
                    </Button>
                    {entry.error ? (
                      <Button type="button" size="xs" variant="outline" onClick={() => uploads.retry(entry.id)}>
                        Retry upload
                      </Button>
                    ) : null}
                    <Button type="button" size="xs" variant="ghost" onClick={() => uploads.remove(entry.id)}>
                      Remove
                    </Button>
                  </div>
                </div>
              </li>
            );
          })}
        </ul>
      )}
      <div className="flex flex-wrap gap-2">
        <input
          key={inputKey}
          id="item-image"
          type="file"
          accept="image/*"
          multiple
          className="peer sr-only"
          onChange={(event) => uploads.chooseFiles(event.target.files)}
        />
        <FileButtonLabel htmlFor="item-image">{images.length > 0 ? "Add images" : "Choose images"}</FileButtonLabel>
        {images.length > 0 ? (
          <Button type="button" size="sm" variant="ghost" onClick={uploads.reset}>
            Clear all
          </Button>
        ) : null}
      </div>
    </div>
  );
}
