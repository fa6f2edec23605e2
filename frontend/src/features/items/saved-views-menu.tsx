import { Check, ChevronDown, Copy, Plus, Save, Trash2 } from "lucide-react";
import type { SavedItemFilter } from "@/api/records";
import { Button } from "@/components/ui/button";
import {
  PopoverMenu,
  PopoverMenuItem,
  PopoverMenuLabel,
  PopoverMenuSeparator,
} from "@/components/ui/popover-menu";
import type { SelectedView } from "./items-state";

export interface SavedViewsMenuProps {
  views: readonly SavedItemFilter[];
  selected: SelectedView;
  busy: boolean;
  onChooseAll: () => void;
  onChoose: (view: SavedItemFilter) => void;
  onSaveAs: () => void;
  onUpdate: (view: SavedItemFilter) => void;
  onDuplicate: (view: SavedItemFilter) => void;
  onDelete: (view: SavedItemFilter) => void;
  /** The menu opened: what its items open can start loading. */
  onOpen?: () => void;
}

export function SavedViewsMenu({
  views,
  selected,
  busy,
  onChooseAll,
  onChoose,
  onSaveAs,
  onUpdate,
  onDuplicate,
  onDelete,
  onOpen,
}: SavedViewsMenuProps) {
  const current = selected === "all" ? undefined : views.find((view) => view.id === selected);
  const check = (on: boolean) => (on ? <Check aria-hidden="true" className="ml-auto" /> : null);
  return (
    <PopoverMenu
      align="start"
      className="w-64"
      onOpenChange={(open) => open && onOpen?.()}
      trigger={
        <Button variant="outline" loading={busy} className="w-full justify-start sm:w-52">
          <span className="min-w-0 flex-1 truncate text-left">{current?.name ?? "All items"}</span>
          <ChevronDown aria-hidden="true" className="text-muted-foreground" />
        </Button>
      }
    >
      <PopoverMenuLabel>Saved views</PopoverMenuLabel>
      <PopoverMenuItem onSelect={onChooseAll}>
        All items
        {check(current === undefined)}
      </PopoverMenuItem>
      {views.map((view) => (
        <PopoverMenuItem key={view.id} onSelect={() => onChoose(view)}>
          <span className="min-w-0 truncate">{view.name}</span>
          {check(view.id === current?.id)}
        </PopoverMenuItem>
      ))}
      <PopoverMenuSeparator />
      <PopoverMenuItem onSelect={onSaveAs}>
        <Plus aria-hidden="true" />
        Save current as…
      </PopoverMenuItem>
      {current ? (
        <>
          <PopoverMenuItem onSelect={() => onUpdate(current)}>
            <Save aria-hidden="true" />
            <span className="min-w-0 truncate">Update “{current.name}”</span>
          </PopoverMenuItem>
          <PopoverMenuItem onSelect={() => onDuplicate(current)}>
            <Copy aria-hidden="true" />
            <span className="min-w-0 truncate">Duplicate “{current.name}”</span>
          </PopoverMenuItem>
          <PopoverMenuItem variant="destructive" onSelect={() => onDelete(current)}>
            <Trash2 aria-hidden="true" />
            <span className="min-w-0 truncate">Delete “{current.name}”</span>
          </PopoverMenuItem>
        </>
      ) : null}
    </PopoverMenu>
  );
}
