import { useId, useRef, useState, type KeyboardEvent } from "react";
import { Check, ScanBarcode, Search } from "lucide-react";
import type { Category } from "@/api/records";
import { categoryIcon } from "@/components/inputs/category-icon";
import { useScannerEnterGuard } from "@/components/inputs/scanner-enter-guard";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { cn } from "@/lib/utils";
import { detectBarcode } from "./barcode";
import { useSoonFocus } from "./use-soon-focus";

const UNMEASURED_COLUMNS = 3;

/** The grid's column count from its computed template at this moment: the layout, not a copy of it
 * kept in state, so a key right after a resize already moves by the new count. */
function measureGridColumns(element: HTMLElement | null): number {
  const template = element ? getComputedStyle(element).gridTemplateColumns : "";
  const count = template && template !== "none" ? template.trim().split(/\s+/).length : 0;
  return count > 0 ? count : UNMEASURED_COLUMNS;
}

export interface CategoryStepProps {
  categories: Category[];
  chosen: Category | null;
  onChoose: (category: Category, term: string | null) => void;
  /** Off while the drawer slides out: the search field must not pull the focus into a closing drawer. */
  autoFocus: boolean;
}

export function CategoryStep({ categories, chosen, onChoose, autoFocus }: CategoryStepProps) {
  const [search, setSearch] = useState("");
  const [active, setActive] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const gridRef = useRef<HTMLUListElement>(null);
  const guard = useScannerEnterGuard();
  const listId = useId();
  const optionId = (index: number) => `${listId}-${index}`;
  useSoonFocus(inputRef, autoFocus);

  const needle = search.trim().toLowerCase();
  const shown = needle === "" ? categories : categories.filter((c) => c.name.toLowerCase().includes(needle));
  const detection = detectBarcode(search);
  const detected = detection ? categories.find((c) => c.id === detection.categoryId) : undefined;

  const move = (by: number) => setActive((index) => Math.max(0, Math.min(shown.length - 1, index + by)));
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // A scanner's closing Enter goes no further than this field; it still chooses, as a typed one does.
    guard(event);
    const vertical = event.key === "ArrowUp" || event.key === "ArrowDown";
    const columns = vertical ? measureGridColumns(gridRef.current) : 1;
    const moves: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
    if (event.key in moves) {
      event.preventDefault();
      move(moves[event.key]!);
    } else if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      if (detected && detection) onChoose(detected, detection.normalizedTerm);
      else if (shown[active]) onChoose(shown[active], null);
    }
  };

  return (
    <div className="grid gap-4">
      <div className="grid gap-1.5">
        <Label htmlFor="category-search">Search categories</Label>
        <div className="relative">
          <Search aria-hidden="true" className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
          {/* The tiles are the field's options: the arrow keys move the active one, which assistive
              technology follows through the active descendant. */}
          <Input
            ref={inputRef}
            id="category-search"
            role="combobox"
            aria-expanded={shown.length > 0}
            aria-controls={shown.length > 0 ? listId : undefined}
            aria-autocomplete="list"
            aria-activedescendant={shown[active] ? optionId(active) : undefined}
            className="pl-9"
            placeholder="Search item categories or scan a barcode"
            value={search}
            autoComplete="off"
            onChange={(event) => {
              setSearch(event.target.value);
              setActive(0);
            }}
            onKeyDown={onKeyDown}
          />
        </div>
      </div>
      {detected && detection ? (
        <button
          type="button"
          onClick={() => onChoose(detected, detection.normalizedTerm)}
          className="flex items-center gap-3 rounded-lg border border-primary/30 bg-primary/5 px-3 py-2 text-left text-sm hover:bg-primary/10"
        >
          <ScanBarcode aria-hidden="true" className="size-4 shrink-0 text-primary" />
          {(() => {
            const Icon = categoryIcon(detected);
            return <Icon aria-hidden="true" className="size-4 shrink-0" />;
          })()}
          <span className="min-w-0">
            <span className="block font-semibold">Detected {detected.name}</span>
            <span className="block truncate text-muted-foreground">{detection.normalizedTerm} — press Enter to look up</span>
          </span>
        </button>
      ) : null}
      {shown.length === 0 ? (
        <p className="py-6 text-center text-sm text-muted-foreground">No categories match "{search.trim()}".</p>
      ) : (
        <ul ref={gridRef} id={listId} role="listbox" aria-label="Categories" className="grid grid-cols-2 gap-2 sm:grid-cols-3">
          {shown.map((category, i) => {
            const Icon = categoryIcon(category);
            const marked = chosen?.id === category.id || i === active;
            return (
              <li
                key={category.id}
                id={optionId(i)}
                role="option"
                aria-selected={i === active}
                data-active={i === active ? "" : undefined}
                onMouseEnter={() => setActive(i)}
                onClick={() => onChoose(category, null)}
                className={cn(
                  "flex min-w-0 cursor-pointer items-center gap-2 rounded-lg border px-3 py-3 text-left text-sm hover:bg-muted",
                  i === active && "border-primary/50 bg-primary/5",
                )}
              >
                <Icon aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
                <span className="min-w-0 flex-1 truncate font-medium">{category.name}</span>
                {marked ? <Check aria-hidden="true" className="size-4 shrink-0 text-primary" /> : null}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
