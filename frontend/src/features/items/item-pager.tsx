import { Button } from "@/components/ui/button";
import { Select } from "@/components/ui/select";
import { PAGE_SIZES } from "./items-state";
import { pageWindow, pagerFigures } from "./list-math";

export interface ItemPagerProps {
  page: number;
  perPage: number;
  totalCount: number;
  onPageChange: (page: number) => void;
  onPerPageChange: (size: number) => void;
}

export function ItemPager({ page, perPage, totalCount, onPageChange, onPerPageChange }: ItemPagerProps) {
  const { pages, current, first, last } = pagerFigures(page, perPage, totalCount);
  return (
    <div data-slot="item-pager" className="flex flex-col gap-3 pt-4 sm:flex-row sm:items-center sm:justify-between">
      <div className="flex items-center gap-4 text-sm text-muted-foreground">
        <span className="tabular-nums">
          Showing {first}-{last} of {totalCount}
        </span>
        <label className="flex items-center gap-2">
          <span>Rows</span>
          <span className="w-20">
            <Select
              size="sm"
              aria-label="Rows per page"
              value={String(perPage)}
              onChange={(event) => onPerPageChange(Number(event.target.value))}
            >
              {PAGE_SIZES.map((size) => (
                <option key={size} value={size}>
                  {size}
                </option>
              ))}
            </Select>
          </span>
        </label>
      </div>
      <nav aria-label="Item list pages" className="flex flex-wrap items-center gap-1">
        <Button variant="outline" size="sm" disabled={current <= 1} onClick={() => onPageChange(current - 1)}>
          Previous
        </Button>
        {pageWindow(current, pages).map((entry, index) =>
          entry === "gap" ? (
            <span key={`gap-${index}`} aria-hidden="true" className="px-1 text-sm text-muted-foreground">
              ...
            </span>
          ) : (
            <Button
              key={entry}
              variant={entry === current ? "default" : "outline"}
              size="sm"
              aria-current={entry === current ? "page" : undefined}
              className="min-w-8 tabular-nums"
              onClick={() => onPageChange(entry)}
            >
              {entry}
            </Button>
          ),
        )}
        <Button variant="outline" size="sm" disabled={current >= pages} onClick={() => onPageChange(current + 1)}>
          Next
        </Button>
      </nav>
    </div>
  );
}
