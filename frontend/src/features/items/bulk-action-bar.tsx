import { ListChecks, Pencil } from "lucide-react";
import { Button } from "@/components/ui/button";

export interface BulkActionBarProps {
  selectedCount: number;
  onBulkEdit: () => void;
  onClear: () => void;
}

export function BulkActionBar({ selectedCount, onBulkEdit, onClear }: BulkActionBarProps) {
  return (
    <div
      role="region"
      aria-label="Bulk actions"
      className="fixed inset-x-0 bottom-4 z-30 mx-auto flex w-[calc(100%-2rem)] max-w-xl items-center gap-3 rounded-full border bg-popover px-4 py-2 text-popover-foreground shadow-lg sm:bottom-6"
    >
      <ListChecks aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
      <span className="min-w-0 flex-1 truncate text-sm font-medium">
        {selectedCount === 1 ? `${selectedCount} item selected` : `${selectedCount} items selected`}
      </span>
      <Button size="sm" onClick={onBulkEdit}>
        <Pencil aria-hidden="true" data-icon="inline-start" />
        Bulk edit
      </Button>
      <Button size="sm" variant="outline" onClick={onClear}>
        Clear
      </Button>
    </div>
  );
}
