import type { RefObject } from "react";
import { LayoutGrid, Rows3, Search, SlidersHorizontal } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { cn } from "@/lib/utils";
import type { ViewMode } from "./items-state";
import { SORT_OPTIONS } from "./search-model";

export interface ItemsToolbarProps {
  savedViews: React.ReactNode;
  searchRef: RefObject<HTMLInputElement | null>;
  typedText: string;
  onTypedTextChange: (text: string) => void;
  onSubmitSearch: () => void;
  /** ArrowDown in the search box. */
  onSearchArrowDown: () => void;
  sort: string;
  onSortChange: (sort: string) => void;
  filterCount: number;
  onOpenFilters: () => void;
  onFiltersIntent: () => void;
  viewMode: ViewMode;
  onViewModeChange: (mode: ViewMode) => void;
}

function ViewModeToggle({ viewMode, onChange }: { viewMode: ViewMode; onChange: (mode: ViewMode) => void }) {
  const modes = [
    { mode: "table" as const, label: "Table view", icon: Rows3 },
    { mode: "cards" as const, label: "Card view", icon: LayoutGrid },
  ];
  return (
    <div role="group" aria-label="View mode" className="flex shrink-0 rounded-sm border bg-background p-0.5 dark:bg-input/30">
      {modes.map(({ mode, label, icon: Icon }) => (
        <Button
          key={mode}
          variant="ghost"
          size="icon-sm"
          aria-label={label}
          title={label}
          aria-pressed={viewMode === mode}
          onClick={() => onChange(mode)}
          className={cn("size-8", viewMode === mode && "bg-muted text-foreground")}
        >
          <Icon aria-hidden="true" />
        </Button>
      ))}
    </div>
  );
}

export function ItemsToolbar({
  savedViews,
  searchRef,
  typedText,
  onTypedTextChange,
  onSubmitSearch,
  onSearchArrowDown,
  sort,
  onSortChange,
  filterCount,
  onOpenFilters,
  onFiltersIntent,
  viewMode,
  onViewModeChange,
}: ItemsToolbarProps) {
  return (
    <div data-slot="items-toolbar" className="flex flex-col gap-2 sm:flex-row sm:flex-wrap sm:items-center">
      <div className="sm:shrink-0">{savedViews}</div>
      <form
        role="search"
        className="relative min-w-0 flex-1 sm:min-w-60"
        onSubmit={(event) => {
          event.preventDefault();
          onSubmitSearch();
        }}
      >
        <Search aria-hidden="true" className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
        <Input
          ref={searchRef}
          value={typedText}
          placeholder="Search items — press Enter to apply"
          className="pl-9"
          onChange={(event) => onTypedTextChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "ArrowDown" || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
            event.preventDefault();
            onSearchArrowDown();
          }}
        />
      </form>
      <div className="flex items-center gap-2">
        <div className="min-w-0 flex-1 sm:w-44 sm:flex-none">
          <Select aria-label="Sort items" value={sort} onChange={(event) => onSortChange(event.target.value)}>
            {SORT_OPTIONS.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </Select>
        </div>
        <Button variant="outline" className="h-10" onClick={onOpenFilters} onPointerEnter={onFiltersIntent} onFocus={onFiltersIntent}>
          <SlidersHorizontal aria-hidden="true" />
          Filters
          {filterCount > 0 ? <Badge variant="soft-primary">{filterCount}</Badge> : null}
        </Button>
        <ViewModeToggle viewMode={viewMode} onChange={onViewModeChange} />
      </div>
    </div>
  );
}
