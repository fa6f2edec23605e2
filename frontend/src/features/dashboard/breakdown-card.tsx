import { useState } from "react";
import type { DatabaseStats, StatsBucket } from "@/api/records";
import { Card } from "@/components/ui/card";
import { Spinner } from "@/components/ui/spinner";
import { cn } from "@/lib/utils";
import { DonutChart } from "./donut-chart";
import { breakdownSegments } from "./format";

const TABS: { label: string; buckets: (s: DatabaseStats) => StatsBucket[]; empty: string }[] = [
  { label: "Category", buckets: (s) => s.by_category, empty: "Add items to see how they're split across categories." },
  { label: "Location", buckets: (s) => s.by_location, empty: "Assign items to a location to see this breakdown." },
  { label: "Condition", buckets: (s) => s.by_condition, empty: "Set conditions on items to see this breakdown." },
  { label: "Owner", buckets: (s) => s.by_owner, empty: "Assign owners to items to see this breakdown." },
  { label: "Assigned to", buckets: (s) => s.by_assignee, empty: "Assign items to a person, room, or role to see this breakdown." },
];

export interface BreakdownCardProps {
  stats: DatabaseStats | undefined;
  loading: boolean;
}

/** The items split by one dimension at a time; switching tabs only recomputes from the loaded figures. */
export function BreakdownCard({ stats, loading }: BreakdownCardProps) {
  const [selected, setSelected] = useState(0);
  const tab = TABS[selected]!;
  const segments = stats ? breakdownSegments(tab.buckets(stats) ?? []) : [];
  const sum = segments.reduce((total, s) => total + s.value, 0);
  return (
    <Card role="region" aria-label="Breakdown" className="min-w-0">
      <div className="px-4">
        <h2 className="font-heading text-base font-semibold">Breakdown</h2>
        <p className="text-sm text-muted-foreground">Slice your inventory by any of the dimensions below.</p>
      </div>
      <div role="tablist" aria-label="Breakdown dimension" className="mx-4 flex flex-wrap gap-1 rounded-lg bg-muted p-1">
        {TABS.map((t, i) => (
          <button
            key={t.label}
            type="button"
            role="tab"
            aria-selected={i === selected}
            tabIndex={i === selected ? 0 : -1}
            onClick={() => setSelected(i)}
            onKeyDown={(event) => {
              const step = event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
              if (step === 0) return;
              event.preventDefault();
              const next = (i + step + TABS.length) % TABS.length;
              setSelected(next);
              (event.currentTarget.parentElement?.children[next] as HTMLElement | undefined)?.focus();
            }}
            className={cn(
              // On the muted track the muted text falls below 4.5:1.
              "rounded-md px-2.5 py-1 text-xs font-medium text-foreground/70 outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50",
              i === selected && "bg-background text-foreground shadow-sm",
            )}
          >
            {t.label}
          </button>
        ))}
      </div>
      <div role="tabpanel" aria-label={tab.label} className="px-4">
        {loading ? (
          <div className="flex justify-center py-8">
            <Spinner label="Loading..." />
          </div>
        ) : sum === 0 ? (
          <p className="py-8 text-center text-sm text-muted-foreground">{tab.empty}</p>
        ) : (
          <div className="flex flex-col items-center gap-4 sm:flex-row sm:items-start">
            <DonutChart segments={segments} />
            <ul className="w-full min-w-0 flex-1 space-y-1.5">
              {segments.map((segment) => (
                <li
                  key={segment.label}
                  title={`${segment.label} - ${Math.round((segment.value / sum) * 100)}%`}
                  className="flex items-center gap-2 text-sm"
                >
                  <span aria-hidden="true" className="size-2.5 shrink-0 rounded-full" style={{ background: segment.color }} />
                  <span className="min-w-0 flex-1 truncate">{segment.label}</span>
                  <span className="font-mono tabular-nums text-muted-foreground">{segment.value}</span>
                </li>
              ))}
            </ul>
          </div>
        )}
      </div>
    </Card>
  );
}
