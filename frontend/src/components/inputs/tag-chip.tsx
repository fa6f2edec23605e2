import type { CSSProperties } from "react";
import { Link } from "react-router";
import { X } from "lucide-react";
import type { Tag } from "@/api/records";
import { badgeVariants } from "@/components/ui/badge";
import { cn } from "@/lib/utils";

export interface TagChipProps {
  tag?: Pick<Tag, "name" | "color"> | null;
  /** Used when there is no tag. */
  name?: string;
  onRemove?: () => void;
  /** A link target; ignored when the chip has a remove button. */
  to?: string;
  compact?: boolean;
  className?: string;
}

// A tag colour tints the chip: border and text in the colour, the background mixed into the page.
const colouredClasses =
  "border-(--tag-color) bg-[color-mix(in_srgb,var(--tag-color)_24%,white)] text-(--tag-color) dark:bg-[color-mix(in_srgb,var(--tag-color)_18%,transparent)]";

export function TagChip({ tag, name, onRemove, to, compact = false, className }: TagChipProps) {
  const text = tag?.name ?? name ?? "";
  const color = tag?.color ?? null;
  const classes = cn(
    badgeVariants({ variant: "outline" }),
    "max-w-full",
    color ? colouredClasses : "border-border bg-background text-foreground dark:bg-input/30",
    compact && "h-4 px-1.5 text-[10px]",
    to && !onRemove && "hover:opacity-80",
    className,
  );
  const style = color ? ({ "--tag-color": color } as CSSProperties) : undefined;
  const label = <span className="truncate">{text}</span>;

  if (onRemove) {
    return (
      <span data-slot="tag-chip" className={cn(classes, "pr-0.5")} style={style}>
        {label}
        <button
          type="button"
          tabIndex={-1}
          aria-label={`Remove ${text}`}
          onMouseDown={(event) => event.preventDefault()}
          onClick={onRemove}
          className="inline-flex size-4 items-center justify-center rounded-full opacity-70 hover:bg-foreground/10 hover:opacity-100"
        >
          <X aria-hidden="true" className="size-3" />
        </button>
      </span>
    );
  }
  if (to) {
    return (
      <Link data-slot="tag-chip" to={to} aria-label={`Filter items by ${text}`} className={classes} style={style}>
        {label}
      </Link>
    );
  }
  return (
    <span data-slot="tag-chip" className={classes} style={style}>
      {label}
    </span>
  );
}
