import type { Database } from "@/api";
import { Drawer } from "@/components/ui/drawer";

export interface AddItemDrawerProps {
  database: Database;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** Stands in for the add-item drawer (the wizard with scanned-code recognition), opened by the shell. */
export function AddItemDrawer({ database, open, onOpenChange }: AddItemDrawerProps) {
  return (
    <Drawer open={open} onOpenChange={onOpenChange} title="Add item" description={`A new item in ${database.name}.`}>
      <p data-screen-placeholder="add-item" className="text-sm text-muted-foreground">
        The add-item wizard: category, name, photos and the details of the new item.
      </p>
    </Drawer>
  );
}
