import type { ReactNode } from "react";
import { Check, ChevronDown, Plus } from "lucide-react";
import { cn } from "@/lib/utils";
import type { Combobox } from "./use-combobox";

export interface ComboboxEntry {
  key: string;
  label: ReactNode;
  /** An offer to use or create the typed text: shown with a plus icon. */
  offer?: boolean;
  /** Shows a check mark. */
  current?: boolean;
}

/** The field's ARIA wiring. */
export function comboboxInputProps(box: Combobox, count: number) {
  return {
    role: "combobox",
    "aria-expanded": box.open,
    "aria-controls": box.listId,
    "aria-autocomplete": "list" as const,
    "aria-activedescendant": box.open && count > 0 ? box.optionId(box.active) : undefined,
  };
}

export interface ComboboxListProps {
  box: Combobox;
  entries: ComboboxEntry[];
  emptyText: string;
  onChoose: (index: number) => void;
}

/** The list under the field. Entries keep the focus in the field when pressed. */
export function ComboboxList({ box, entries, emptyText, onChoose }: ComboboxListProps) {
  if (!box.open) return null;
  return (
    <div
      data-slot="combobox-popup"
      className="absolute inset-x-0 top-full z-50 mt-1 max-h-60 overflow-y-auto rounded-md border bg-popover p-1 text-popover-foreground shadow-md"
      onMouseDown={(event) => event.preventDefault()}
    >
      {entries.length === 0 ? (
        <p data-slot="combobox-empty" className="px-2 py-1.5 text-sm text-muted-foreground">
          {emptyText}
        </p>
      ) : (
        <ul id={box.listId} role="listbox" data-slot="combobox-list" className="flex flex-col">
          {entries.map((entry, index) => (
            <li
              key={entry.key}
              id={box.optionId(index)}
              role="option"
              aria-selected={index === box.active}
              data-active={index === box.active ? "" : undefined}
              onMouseEnter={() => box.setActive(index)}
              onClick={() => onChoose(index)}
              className={cn(
                "flex cursor-default items-center gap-2 rounded-sm px-2 py-1.5 text-sm select-none",
                "data-active:bg-muted",
              )}
            >
              {entry.offer ? <Plus aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" /> : null}
              <span className="min-w-0 flex-1 truncate">{entry.label}</span>
              {entry.current ? <Check aria-hidden="true" className="size-4 shrink-0 text-primary" /> : null}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function ComboboxToggle({ box, label, className }: { box: Combobox; label: string; className?: string }) {
  return (
    <button
      type="button"
      tabIndex={-1}
      aria-label={label}
      aria-expanded={box.open}
      data-slot="combobox-toggle"
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => {
        if (box.open) {
          box.close();
        } else {
          box.openList();
          box.inputRef.current?.focus();
        }
      }}
      className={cn(
        "inline-flex size-7 items-center justify-center rounded-sm text-muted-foreground hover:bg-muted hover:text-foreground",
        className,
      )}
    >
      <ChevronDown aria-hidden="true" className="size-4" />
    </button>
  );
}
