import { Children, type ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { cn } from "@/lib/utils";

export interface DetailSectionProps {
  title: string;
  empty?: string;
  onEdit?: () => void;
  /** Header content beside the title (a badge, a button of the section's own). */
  action?: ReactNode;
  children?: ReactNode;
}

/** A card with a title row and a body; the `empty` text stands in for children that are missing. */
export function DetailSection({ title, empty, onEdit, action, children }: DetailSectionProps) {
  const hasChildren = Children.toArray(children).length > 0;
  const headingId = `section-${title.toLowerCase().replace(/\s+/g, "-")}`;
  return (
    <Card size="sm" data-slot="detail-section" aria-labelledby={headingId} role="region" className="gap-3">
      <div className="flex min-h-7 items-center justify-between gap-2 px-4">
        <h2 id={headingId} className="font-heading text-sm font-semibold">
          {title}
        </h2>
        <div className="flex items-center gap-2">
          {action}
          {onEdit ? (
            <Button variant="ghost" size="sm" onClick={onEdit} aria-label={`Edit ${title.toLowerCase()}`}>
              Edit
            </Button>
          ) : null}
        </div>
      </div>
      <div className="px-4 text-sm">
        {hasChildren ? children : <p className="text-muted-foreground">{empty}</p>}
      </div>
    </Card>
  );
}

export interface DetailRow {
  label: string;
  value: ReactNode;
  mono?: boolean;
}

export function DetailList({ rows }: { rows: DetailRow[] }) {
  return (
    <dl data-slot="detail-list" className="grid grid-cols-[7rem_minmax(0,1fr)] gap-x-3 gap-y-2 sm:grid-cols-[8rem_minmax(0,1fr)]">
      {rows.map((row, index) => (
        <div key={`${row.label}-${index}`} className="contents">
          <dt className="text-muted-foreground">{row.label}</dt>
          <dd className={cn("min-w-0 break-words whitespace-pre-line", row.mono ? "font-mono text-[0.8rem]" : "font-medium")}>
            {row.value}
          </dd>
        </div>
      ))}
    </dl>
  );
}
