import { ChevronDown } from "lucide-react";
import type { Item } from "@/api/records";
import { Button } from "@/components/ui/button";
import { PopoverMenu, PopoverMenuItem, PopoverMenuSeparator } from "@/components/ui/popover-menu";
import type { ItemEditorKey } from "./item-editor-key";

export interface OptionsMenuProps {
  item: Item;
  onEdit: (key: ItemEditorKey) => void;
  onDuplicate: () => void;
  onPrint: (() => void) | null;
  onDelete: () => void;
  onReturnLoan: () => void;
  duplicating: boolean;
  returning: boolean;
  onOpenChange: (open: boolean) => void;
}

const EDIT_ENTRIES: { key: ItemEditorKey; label: string }[] = [
  { key: "details", label: "Edit details and properties" },
  { key: "tracking", label: "Edit tracking" },
  { key: "acquisition", label: "Edit acquisition" },
  { key: "warranties", label: "Edit warranties" },
  { key: "identifiers", label: "Edit identifiers" },
  { key: "images", label: "Edit images" },
  { key: "documents", label: "Edit documents" },
];

export function OptionsMenu(props: OptionsMenuProps) {
  const { item, onEdit, onDuplicate, onPrint, onDelete, onReturnLoan, duplicating, returning, onOpenChange } = props;
  const warranties = item.category?.warranty_applicable === true;
  return (
    <PopoverMenu
      align="end"
      onOpenChange={onOpenChange}
      trigger={
        <Button variant="outline" size="sm">
          Options
          <ChevronDown aria-hidden="true" />
        </Button>
      }
    >
      {(close) => {
        const run = (action: () => void) => () => {
          action();
          close();
        };
        return (
          <>
            {item.current_loan ? (
              <PopoverMenuItem disabled={returning} onSelect={run(onReturnLoan)}>
                Mark as returned
              </PopoverMenuItem>
            ) : (
              <PopoverMenuItem onSelect={run(() => onEdit("loan"))}>Loan out</PopoverMenuItem>
            )}
            <PopoverMenuSeparator />
            {EDIT_ENTRIES.filter((entry) => entry.key !== "warranties" || warranties).map((entry) => (
              <PopoverMenuItem key={entry.key} onSelect={run(() => onEdit(entry.key))}>
                {entry.label}
              </PopoverMenuItem>
            ))}
            <PopoverMenuSeparator />
            <PopoverMenuItem disabled={duplicating} onSelect={run(onDuplicate)}>
              {duplicating ? "Duplicating..." : "Duplicate item"}
            </PopoverMenuItem>
            {onPrint ? (
              <>
                <PopoverMenuSeparator />
                <PopoverMenuItem onSelect={run(onPrint)}>Print item label</PopoverMenuItem>
              </>
            ) : null}
            <PopoverMenuSeparator />
            <PopoverMenuItem variant="destructive" onSelect={run(onDelete)}>
              Delete item
            </PopoverMenuItem>
          </>
        );
      }}
    </PopoverMenu>
  );
}
