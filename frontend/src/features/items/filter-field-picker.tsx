import { memo, useEffect, useId, useImperativeHandle, useMemo, useRef, useState, type KeyboardEvent, type Ref } from "react";
import { Check, ChevronDown, Search } from "lucide-react";
import type { FilterCondition, SearchContextCategory } from "@/api/records";
import { categoryIcon } from "@/components/inputs/category-icon";
import { buttonVariants } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { cn } from "@/lib/utils";
import {
  groupFieldOptions,
  newFilterForOption,
  optionForFilter,
  shortFieldLabel,
  type FieldGroup,
  type FieldOption,
} from "./search-model";

export interface FilterFieldPickerProps {
  filter: FilterCondition;
  catalogue: readonly FieldOption[];
  categories: readonly SearchContextCategory[];
  onChange: (filter: FilterCondition) => void;
}

/** A printable character that opens the picker with itself as the search text. */
function isSearchCharacter(event: KeyboardEvent): boolean {
  return Array.from(event.key).length === 1 && event.key !== " ";
}

/** A printable character without a modifier: what a user types into the search. */
function isTypedCharacter(event: KeyboardEvent): boolean {
  return isSearchCharacter(event) && !event.metaKey && !event.ctrlKey && !event.altKey;
}

/** How the picker adds what was typed before the search field had the focus. */
interface TypedAhead {
  append: (text: string) => void;
}

/** The button that names a filter's field and opens the searchable list of fields. */
export function FilterFieldPicker({ filter, catalogue, categories, onChange }: FilterFieldPickerProps) {
  const [open, setOpen] = useState(false);
  const [initialSearch, setInitialSearch] = useState("");
  const buttonRef = useRef<HTMLButtonElement>(null);
  const searchField = useRef<TypedAhead>(null);
  const current = optionForFilter(filter, catalogue);

  // Keys typed after the one that opened the list reach the button or the popup until the search
  // field takes the focus a frame later: they belong in the search, not lost.
  const typeAhead = (event: KeyboardEvent) => {
    event.preventDefault();
    event.stopPropagation();
    if (searchField.current) searchField.current.append(event.key);
    else setInitialSearch((text) => text + event.key);
  };

  // Open from the first key on, before the render that shows it: the next keys of the same burst
  // see it.
  const opened = useRef(false);
  const openWith = (text: string) => {
    opened.current = true;
    setInitialSearch(text);
    setOpen(true);
  };
  const close = () => {
    opened.current = false;
    setOpen(false);
  };

  const choose = (option: FieldOption) => {
    onChange(newFilterForOption(option));
    close();
    requestAnimationFrame(() => buttonRef.current?.focus());
  };

  const onButtonKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (opened.current && isTypedCharacter(event)) return typeAhead(event);
    if (opened.current || event.metaKey || event.ctrlKey || event.altKey) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      event.stopPropagation();
      openWith("");
    } else if (isSearchCharacter(event)) {
      event.preventDefault();
      event.stopPropagation();
      openWith(event.key);
    }
  };

  const CurrentIcon = current?.categoryId ? categoryIcon(categories.find((c) => c.id === current.categoryId)) : null;
  const buttonText = current ? (current.categoryId ? shortFieldLabel(current.label) : current.label) : "Choose field…";

  return (
    <DropdownMenu
      open={open}
      onOpenChange={(next) => {
        if (next) openWith("");
        else close();
      }}
    >
      <DropdownMenuTrigger
        render={
          <button
            ref={buttonRef}
            type="button"
            aria-label="Field"
            data-slot="filter-field-picker"
            onKeyDown={onButtonKeyDown}
            className={cn(buttonVariants({ variant: "outline", size: "default" }), "h-9 w-full justify-start font-medium")}
          />
        }
      >
        {CurrentIcon ? <CurrentIcon aria-hidden="true" className="text-muted-foreground" /> : null}
        <span className="min-w-0 flex-1 truncate text-left">{buttonText}</span>
        <ChevronDown aria-hidden="true" className="text-muted-foreground" />
      </DropdownMenuTrigger>
      <DropdownMenuContent
        align="start"
        className="w-72 max-h-none overflow-visible p-0"
        onKeyDownCapture={(event: KeyboardEvent) => {
          if (!(event.target instanceof HTMLInputElement) && isTypedCharacter(event)) typeAhead(event);
        }}
      >
        {open ? (
          <FieldSearch
            typedAhead={searchField}
            initialSearch={initialSearch}
            currentValue={current?.value}
            catalogue={catalogue}
            categories={categories}
            onChoose={choose}
          />
        ) : null}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

interface FieldSearchProps {
  typedAhead: Ref<TypedAhead>;
  initialSearch: string;
  currentValue: string | undefined;
  catalogue: readonly FieldOption[];
  categories: readonly SearchContextCategory[];
  onChoose: (option: FieldOption) => void;
}

/** The search field and the grouped list; typing re-renders only these, not the menu around them. */
function FieldSearch({ typedAhead, initialSearch, currentValue, catalogue, categories, onChoose }: FieldSearchProps) {
  const [search, setSearch] = useState(initialSearch);
  const searchRef = useRef<HTMLInputElement>(null);
  useImperativeHandle(typedAhead, () => ({
    append: (text) => {
      setSearch((before) => before + text);
      setActive(0);
      searchRef.current?.focus();
    },
  }));
  const listRef = useRef<HTMLDivElement>(null);
  const listId = useId();
  const groups = useMemo(() => groupFieldOptions(catalogue, categories, search), [catalogue, categories, search]);
  const flat = useMemo(() => groups.flatMap((group) => group.options.map((entry) => entry.option)), [groups]);
  // The active option: where the current field is on opening, the first on a new search text, the
  // last when the list shrinks below it.
  const [active, setActive] = useState(() => {
    if (initialSearch !== "") return 0;
    return Math.max(0, flat.findIndex((option) => option.value === currentValue));
  });
  const activeIndex = Math.min(active, Math.max(0, flat.length - 1));

  useEffect(() => {
    const frame = requestAnimationFrame(() => searchRef.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, []);

  useEffect(() => {
    listRef.current?.querySelector(`[data-index="${activeIndex}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [activeIndex]);

  const onSearchKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Tab" || event.key === "Escape") return;
    event.stopPropagation();
    const last = Math.max(0, flat.length - 1);
    if (event.key === "ArrowDown") setActive(Math.min(activeIndex + 1, last));
    else if (event.key === "ArrowUp") setActive(Math.max(activeIndex - 1, 0));
    else if (event.key === "Home") setActive(0);
    else if (event.key === "End") setActive(last);
    else if (event.key === "Enter") {
      const option = flat[activeIndex];
      if (option) onChoose(option);
    } else return;
    event.preventDefault();
  };

  return (
    <>
      <div className="relative border-b p-1.5">
        <Search aria-hidden="true" className="pointer-events-none absolute top-1/2 left-3.5 size-3.5 -translate-y-1/2 text-muted-foreground" />
        <input
          ref={searchRef}
          value={search}
          placeholder="Search fields…"
          aria-label="Search fields"
          aria-controls={listId}
          aria-activedescendant={flat.length > 0 ? `${listId}-${activeIndex}` : undefined}
          autoComplete="off"
          onChange={(event) => {
            setSearch(event.target.value);
            setActive(0);
          }}
          onKeyDown={onSearchKeyDown}
          className="h-8 w-full rounded-sm border border-input bg-muted pr-2 pl-7 text-sm outline-none focus-visible:border-ring/70 dark:bg-input/30"
        />
      </div>
      <div ref={listRef} id={listId} role="listbox" aria-label="Fields" className="max-h-72 overflow-y-auto p-1">
        {groups.length === 0 ? (
          <p className="px-2 py-3 text-center text-sm text-muted-foreground">No fields match.</p>
        ) : (
          <FieldGroups groups={groups} listId={listId} active={activeIndex} currentValue={currentValue} onHover={setActive} onChoose={onChoose} />
        )}
      </div>
    </>
  );
}

const FieldGroups = memo(function FieldGroups({
  groups,
  listId,
  active,
  currentValue,
  onHover,
  onChoose,
}: {
  groups: FieldGroup[];
  listId: string;
  active: number;
  currentValue: string | undefined;
  onHover: (index: number) => void;
  onChoose: (option: FieldOption) => void;
}) {
  let index = -1;
  return groups.map((group) => {
    const GroupIcon = group.category ? categoryIcon(group.category) : null;
    return (
      <div key={group.key} role="group" aria-label={group.label} className="pb-1">
        <div className="flex items-center gap-1.5 px-2 pt-1.5 pb-1 font-mono text-[10px] tracking-[0.06em] text-muted-foreground uppercase">
          {GroupIcon ? <GroupIcon aria-hidden="true" className="size-3" /> : null}
          <span className="truncate">{group.label}</span>
        </div>
        {group.options.map(({ option, label }) => {
          index += 1;
          const at = index;
          const selected = option.value === currentValue;
          return (
            <button
              key={option.value}
              id={`${listId}-${at}`}
              type="button"
              role="option"
              tabIndex={-1}
              aria-selected={selected}
              data-index={at}
              data-active={at === active ? "" : undefined}
              onMouseDown={(event) => event.preventDefault()}
              onMouseEnter={() => onHover(at)}
              onClick={() => onChoose(option)}
              className="flex w-full items-center gap-2 rounded-sm px-2 py-1.5 text-left text-sm outline-none data-active:bg-muted"
            >
              <span className="min-w-0 flex-1 truncate">{label}</span>
              {selected ? <Check aria-hidden="true" className="size-4 shrink-0 text-primary" /> : null}
            </button>
          );
        })}
      </div>
    );
  });
});
