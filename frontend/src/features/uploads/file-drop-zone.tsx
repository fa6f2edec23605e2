import { Upload } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/utils";
import { useFileDrop } from "./use-file-drop";

export interface FileDropZoneProps {
  onFiles: (files: File[]) => void;
  onBrowse: () => void;
  browseLabel: string;
  headline?: string;
  hint?: string;
  className?: string;
  disabled?: boolean;
}

export function FileDropZone({
  onFiles,
  onBrowse,
  browseLabel,
  headline = "Drag and drop files here",
  hint,
  className,
  disabled = false,
}: FileDropZoneProps) {
  const { active, handlers } = useFileDrop(onFiles, disabled);
  return (
    <div
      data-slot="file-drop-zone"
      data-active={active ? "" : undefined}
      aria-disabled={disabled || undefined}
      {...handlers}
      onClick={() => {
        if (!disabled) onBrowse();
      }}
      className={cn(
        "flex cursor-pointer flex-col items-center justify-center gap-2 rounded-md border-2 border-dashed border-border px-4 py-6 text-center transition-colors",
        "hover:border-primary/50 hover:bg-muted/40",
        active && "border-primary bg-primary/5",
        disabled && "pointer-events-none cursor-default opacity-50",
        className,
      )}
    >
      <Upload aria-hidden="true" className="size-6 text-muted-foreground" />
      <p className="text-sm font-medium">{headline}</p>
      {hint ? <p className="text-xs text-muted-foreground">{hint}</p> : null}
      <Button
        type="button"
        variant="outline"
        size="sm"
        disabled={disabled}
        onClick={(event) => {
          event.stopPropagation();
          onBrowse();
        }}
      >
        {browseLabel}
      </Button>
    </div>
  );
}
