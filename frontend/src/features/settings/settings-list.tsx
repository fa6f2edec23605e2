// The frame every reference-list settings page shares: heading with its "New" button, and the
// loading, error, empty and list states of its one list.
import type { ReactNode } from "react";
import type { UseQueryResult } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { PageLoader } from "@/components/ui/page-loader";
import { cn } from "@/lib/utils";

export interface SettingsListPageProps<T> {
  title: string;
  description: string;
  newLabel: string;
  onNew: () => void;
  query: UseQueryResult<T[]>;
  emptyMessage: string;
  /** One `<li>` per record, in the service's order. */
  renderRow: (record: T) => ReactNode;
  children?: ReactNode;
}

export function SettingsListPage<T>({
  title,
  description,
  newLabel,
  onNew,
  query,
  emptyMessage,
  renderRow,
  children,
}: SettingsListPageProps<T>) {
  const lower = title.toLowerCase();
  return (
    <div className="flex w-full max-w-3xl flex-col gap-5">
      <header className="flex flex-col gap-3 sm:flex-row sm:items-start">
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <h1 className="font-heading text-2xl font-semibold tracking-[-0.02em]">{title}</h1>
          <p className="text-sm text-muted-foreground">{description}</p>
        </div>
        <Button onClick={onNew} className="self-start">
          <Plus aria-hidden="true" data-icon="inline-start" />
          {newLabel}
        </Button>
      </header>
      {query.isPending ? (
        <Card>
          <PageLoader label={`Loading ${lower}...`} />
        </Card>
      ) : query.isError ? (
        <Notice tone="error" title={`Couldn't load ${lower}`}>
          {query.error.message}
        </Notice>
      ) : query.data.length === 0 ? (
        <Card className="px-6 py-10 text-center text-sm text-muted-foreground">{emptyMessage}</Card>
      ) : (
        <Card className="py-0">
          <ul className="divide-y" aria-label={title}>
            {query.data.map(renderRow)}
          </ul>
        </Card>
      )}
      {children}
    </div>
  );
}

const rowButtonClass = cn(
  "flex min-w-0 flex-1 items-center gap-3 px-4 py-3 text-left outline-none transition-colors",
  "hover:bg-muted/60 focus-visible:bg-muted/60 focus-visible:ring-2 focus-visible:ring-ring/40 focus-visible:ring-inset",
);

/** The button that fills a row and opens the record's edit drawer. */
export function RowButton({ className, children, onClick }: { className?: string; children: ReactNode; onClick: () => void }) {
  return (
    <button
      type="button"
      data-focus="inset"
      onClick={onClick}
      // Merged only when a row adds classes: a long list would otherwise merge the same string per row.
      className={className === undefined ? rowButtonClass : cn(rowButtonClass, className)}
    >
      {children}
    </button>
  );
}

export function RowText({ name, meta }: { name: string; meta?: string | undefined }) {
  return (
    <span className="flex min-w-0 flex-col gap-0.5">
      <span className="truncate text-sm font-medium">{name}</span>
      {meta !== undefined ? <span className="truncate text-xs text-muted-foreground">{meta}</span> : null}
    </span>
  );
}

/** n and the singular or the plural form: singular for 1 only. */
export function counted(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** Delete confirmation title: the record's name quoted, else the generic form. */
export function deleteTitle(noun: string, name: string | undefined): string {
  return name === undefined ? `Delete ${noun}?` : `Delete "${name}"?`;
}

export const CANNOT_UNDO = "This can't be undone.";
