import { useMemo } from "react";
import { Funnel, X } from "lucide-react";
import type { FilterCondition } from "@/api/records";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { buildFieldCatalogue, filterChipText, type FilterLookupLists } from "./search-model";

export interface FilterChipsProps extends FilterLookupLists {
  filters: readonly FilterCondition[];
  onRemove: (index: number) => void;
  onClear: () => void;
}

/** The applied filters as a row of removable chips. */
export function FilterChips({ filters, onRemove, onClear, ...lists }: FilterChipsProps) {
  const { categories } = lists;
  const catalogue = useMemo(() => buildFieldCatalogue(categories), [categories]);
  return (
    <div data-slot="filter-chips" className="flex flex-wrap items-center gap-1.5">
      {filters.map((filter, index) => (
        <Badge
          key={index}
          variant="soft-accent"
          className="h-6 max-w-full gap-1.5 pr-1 pl-2 font-sans text-xs tracking-normal normal-case"
        >
          <Funnel aria-hidden="true" className="shrink-0" />
          <span className="truncate">{filterChipText(filter, catalogue, lists)}</span>
          <button
            type="button"
            aria-label="Remove filter"
            onClick={() => onRemove(index)}
            className="inline-flex size-4 shrink-0 items-center justify-center rounded-full hover:bg-accent/20 focus-visible:ring-2 focus-visible:ring-accent/40 focus-visible:outline-none"
          >
            <X aria-hidden="true" className="size-3" />
          </button>
        </Badge>
      ))}
      <Button variant="ghost" size="xs" onClick={onClear}>
        Clear filters
      </Button>
    </div>
  );
}
