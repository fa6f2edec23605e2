import { useCallback, useEffect, useMemo, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { Plus } from "lucide-react";
import type { FilterCondition } from "@/api/records";
import { Button } from "@/components/ui/button";
import { Drawer } from "@/components/ui/drawer";
import { useKeyboardShortcut } from "@/lib/use-keyboard-shortcut";
import { FilterRow } from "./filter-row";
import { buildFieldCatalogue, draftToApply, type FilterLookupLists } from "./search-model";

export interface ItemFilterDrawerProps extends FilterLookupLists {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  appliedFilters: readonly FilterCondition[];
  onApply: (filters: FilterCondition[]) => void;
}

const FORM_ID = "item-filter-form";

interface DraftEntry {
  id: number;
  filter: FilterCondition;
}

const menuOpen = () => document.querySelector('[role="menu"]') !== null;

/** The drawer in which the applied filters are edited as a draft, applied when it closes. */
export function ItemFilterDrawer({ open, onOpenChange, appliedFilters, onApply, ...lists }: ItemFilterDrawerProps) {
  const nextId = useRef(0);
  const toEntries = (filters: readonly FilterCondition[]) =>
    filters.map((filter) => ({ id: nextId.current++, filter: { ...filter } }));
  const [draft, setDraft] = useState<DraftEntry[]>(() => toEntries(appliedFilters));
  const [focusLastField, setFocusLastField] = useState(false);
  const bodyRef = useRef<HTMLDivElement>(null);

  // Each opening starts from the applied filters.
  useEffect(() => {
    if (open) setDraft(toEntries(appliedFilters));
    // The applied filters are read at the moment of opening only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const { categories } = lists;
  const catalogue = useMemo(() => buildFieldCatalogue(categories), [categories]);

  const draftRef = useRef(draft);
  draftRef.current = draft;
  const close = useCallback(() => {
    const filters = draftToApply(
      draftRef.current.map((entry) => entry.filter),
      appliedFilters,
    );
    if (filters !== null) onApply(filters);
    onOpenChange(false);
  }, [appliedFilters, onApply, onOpenChange]);

  const addFilter = useCallback((byKey: boolean) => {
    setDraft((current) => [...current, { id: nextId.current++, filter: { field: "name", operator: "contains", value: "" } }]);
    if (byKey) setFocusLastField(true);
  }, []);

  useKeyboardShortcut(
    "n",
    useCallback(() => {
      if (!menuOpen()) addFilter(true);
    }, [addFilter]),
    { disabled: !open },
  );

  useEffect(() => {
    if (!focusLastField) return;
    setFocusLastField(false);
    const buttons = bodyRef.current?.querySelectorAll<HTMLButtonElement>('button[aria-label="Field"]');
    buttons?.[buttons.length - 1]?.focus();
  }, [focusLastField, draft]);

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    close();
  };

  // A select takes no implicit submission from the browser; Enter in one submits like in any other field.
  const onKeyDown = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key !== "Enter" || event.defaultPrevented || event.nativeEvent.isComposing) return;
    if (event.shiftKey || event.metaKey || event.ctrlKey || event.altKey) return;
    if (!(event.target instanceof HTMLSelectElement)) return;
    event.preventDefault();
    event.currentTarget.requestSubmit();
  };

  const count = draft.length;
  return (
    <Drawer
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : close())}
      title="Item filters"
      description="Each filter narrows the result set."
      width="2xl"
      footer={
        <Button type="submit" form={FORM_ID}>
          Done
        </Button>
      }
    >
      <form id={FORM_ID} onSubmit={onSubmit} onKeyDown={onKeyDown} className="flex flex-col gap-3">
        <button type="submit" tabIndex={-1} aria-hidden="true" className="sr-only">
          Apply filters
        </button>
        <div className="flex items-center justify-between gap-3">
          <p className="text-sm text-muted-foreground">
            {count === 0 ? "No filters yet." : `${count} active ${count === 1 ? "filter" : "filters"}.`}
          </p>
          <Button type="button" variant="outline" size="sm" onClick={() => addFilter(false)}>
            <Plus aria-hidden="true" />
            Add filter
          </Button>
        </div>
        <div ref={bodyRef} className="flex flex-col gap-2">
          {count === 0 ? (
            <div className="rounded-lg border border-dashed px-4 py-8 text-center">
              <p className="text-sm font-medium">No filters yet.</p>
              <p className="mt-1 text-sm text-muted-foreground">Add a filter to narrow the result set.</p>
            </div>
          ) : (
            draft.map((entry, index) => (
              <FilterRow
                key={entry.id}
                filter={entry.filter}
                catalogue={catalogue}
                lists={lists}
                onChange={(filter) =>
                  setDraft((current) => current.map((other, at) => (at === index ? { ...other, filter } : other)))
                }
                onRemove={() => setDraft((current) => current.filter((_, at) => at !== index))}
              />
            ))
          )}
        </div>
      </form>
    </Drawer>
  );
}
