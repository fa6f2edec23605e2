import { Plus } from "lucide-react";
import type { DatabaseStats, StatsBucket } from "@/api/records";
import { Button } from "@/components/ui/button";
import { plural } from "./format";

/** Buckets that hold items, leaving out the one for items without the attribute. */
function holding(buckets: StatsBucket[] | undefined, without: string): number {
  return (buckets ?? []).filter((b) => b.count > 0 && String(b.id) !== without).length;
}

export interface DashboardSummaryProps {
  databaseName: string;
  stats: DatabaseStats | undefined;
  loading: boolean;
  onAddItem: () => void;
}

export function DashboardSummary({ databaseName, stats, loading, onAddItem }: DashboardSummaryProps) {
  const total = stats?.total ?? 0;
  const figures: [number, string, string][] = [
    [holding(stats?.by_category, "uncategorised"), "category", "categories"],
    [holding(stats?.by_location, "none"), "location", "locations"],
    [holding(stats?.by_owner, "none"), "owner", "owners"],
  ];
  return (
    <section
      aria-label="Database summary"
      className="flex flex-col gap-4 rounded-2xl border bg-card p-5 shadow-(--shadow-card) sm:flex-row sm:items-end sm:justify-between dark:shadow-(--shadow-card-dark)"
    >
      <div className="min-w-0">
        <p className="truncate text-xs font-semibold tracking-[0.14em] text-muted-foreground uppercase">{databaseName}</p>
        <p className="mt-1 flex flex-wrap items-baseline gap-x-2">
          <span className="font-heading text-4xl font-semibold tabular-nums">{loading ? "…" : total.toLocaleString()}</span>
          <span className="text-muted-foreground">{plural(total, "item tracked", "items tracked")}</span>
        </p>
        <ul className="mt-2 flex flex-wrap gap-x-4 gap-y-1 text-sm text-muted-foreground">
          {figures.map(([n, one, many]) => (
            <li key={many}>
              <span className="font-semibold text-foreground tabular-nums">{loading ? "—" : n}</span> {plural(n, one, many)}
            </li>
          ))}
        </ul>
      </div>
      <Button size="lg" onClick={onAddItem} className="self-start sm:self-auto">
        <Plus aria-hidden="true" data-icon="inline-start" />
        Add item
      </Button>
    </section>
  );
}
