import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Plus, X } from "lucide-react";
import type { FilterCondition, SavedItemFilter } from "@/api/records";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { useFlash } from "@/components/ui/flash";
import { PageLoader } from "@/components/ui/page-loader";
import { useDatabase, useOpenAddItem } from "@/features/database-shell/database-context";
import { errorMessage } from "@/features/uploads/error-message";
import { lazyPart } from "@/lib/lazy-part";
import { usePageTitle } from "@/lib/page-title";
import { useKeyboardShortcut } from "@/lib/use-keyboard-shortcut";
import { FilterChips } from "./filter-chips";
import { ItemCardGrid } from "./item-card-grid";
import { ItemPager } from "./item-pager";
import { ItemTable } from "./item-table";
import { ItemsBulkEdit } from "./items-bulk-edit";
import { ItemsToolbar } from "./items-toolbar";
import { SELECTION_LIMIT, selectOne, selectVisible } from "./list-math";
import { itemSearchQuery, savedViewsQuery, searchContextQuery } from "./queries";
import { SavedViewsMenu } from "./saved-views-menu";
import { DEFAULT_SORT, lookupListsOf, normalizeItemSearchQuery } from "./search-model";
import { useItemsPageState } from "./use-items-page-state";
import { useSavedViewWrites } from "./use-saved-view-writes";

const filterDrawer = lazyPart(() => import("./item-filter-drawer"), (m) => m.ItemFilterDrawer);
// The saved views' dialogs are opened from their menu, which loads them when it opens.
const saveFilterDialog = lazyPart(() => import("./save-filter-dialog"), (m) => m.SaveFilterDialog);
const deleteViewDialog = lazyPart(() => import("./delete-view-dialog"), (m) => m.DeleteViewDialog);
const preloadViewDialogs = () => {
  saveFilterDialog.preload();
  deleteViewDialog.preload();
};

const popupOpen = () => document.querySelector('[role="dialog"], [role="menu"]') !== null;

function EmptyBox({ title, text, action }: { title: string; text: string; action: React.ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-2 rounded-2xl border border-dashed px-6 py-14 text-center">
      <p className="font-heading text-base font-medium">{title}</p>
      <p className="max-w-md text-sm text-muted-foreground">{text}</p>
      <div className="mt-2">{action}</div>
    </div>
  );
}

export function ItemsPage() {
  const database = useDatabase();
  const openAddItem = useOpenAddItem();
  const { flash } = useFlash();
  usePageTitle(`Items · ${database.name}`);

  const { state, update, restoreLastFocus } = useItemsPageState(database.id);
  const [selection, setSelection] = useState<number[]>([]);
  const [filtersOpen, setFiltersOpen] = useState(false);
  const [filterDrawerMounted, setFilterDrawerMounted] = useState(false);
  const [saveDialog, setSaveDialogState] = useState<{ mode: "create" | "duplicate"; name: string } | null>(null);
  const [pendingDelete, setPendingDeleteState] = useState<SavedItemFilter | null>(null);
  // Each dialog mounts on its first opening and stays, so that it can fade out.
  const [saveDialogMounted, setSaveDialogMounted] = useState(false);
  const [deleteDialogMounted, setDeleteDialogMounted] = useState(false);
  const setSaveDialog: typeof setSaveDialogState = useCallback((next) => {
    setSaveDialogMounted(true);
    setSaveDialogState(next);
  }, []);
  const setPendingDelete = useCallback((view: SavedItemFilter | null) => {
    if (view) setDeleteDialogMounted(true);
    setPendingDeleteState(view);
  }, []);
  // The confirmation keeps naming its view while it fades out.
  const lastPendingDelete = useRef<SavedItemFilter | null>(null);
  if (pendingDelete) lastPendingDelete.current = pendingDelete;
  const searchRef = useRef<HTMLInputElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);

  const query = useMemo(
    () =>
      normalizeItemSearchQuery({
        text: state.appliedText,
        filters: state.filters,
        sort: state.sort,
        page: state.page,
        per_page: state.perPage,
      }),
    [state.appliedText, state.filters, state.sort, state.page, state.perPage],
  );
  const search = useQuery(itemSearchQuery(database.id, query));
  const savedViews = useQuery(savedViewsQuery(database.id));
  const context = useQuery({ ...searchContextQuery(database.id), enabled: filtersOpen || state.filters.length > 0 });
  const lists = useMemo(() => lookupListsOf(context.data), [context.data]);
  const views = savedViews.data ?? [];

  // A new text, filter list or sort starts a new selection.
  const searchSignature = JSON.stringify([state.appliedText, state.filters, state.sort]);
  useEffect(() => setSelection([]), [searchSignature]);

  // A page past the end (the list shrank, or a stored page) moves back to the last one.
  const answer = search.data;
  useEffect(() => {
    if (!answer || answer.items.length > 0 || answer.total_count <= 0) return;
    const last = Math.max(1, Math.ceil(answer.total_count / answer.per_page));
    if (state.page > last) update({ page: last });
  }, [answer, state.page, update]);

  const showLimitNotice = useCallback(
    () =>
      flash({
        title: "Selection limit reached",
        description: `Bulk actions can apply to at most ${SELECTION_LIMIT} items at a time.`,
      }),
    [flash],
  );
  // The latest selection, so that a change and its limit notice are decided once, outside an updater.
  const selectionRef = useRef(selection);
  selectionRef.current = selection;
  const changeSelection = useCallback(
    (change: { selection: number[]; limited: boolean }) => {
      selectionRef.current = change.selection;
      setSelection(change.selection);
      if (change.limited) showLimitNotice();
    },
    [showLimitNotice],
  );
  const onItemSelectionChange = useCallback(
    (id: number, selected: boolean) => changeSelection(selectOne(selectionRef.current, id, selected)),
    [changeSelection],
  );
  const visibleIds = useMemo(() => (answer?.items ?? []).map((item) => item.id), [answer]);
  const onVisibleSelectionChange = useCallback(
    (selected: boolean) => changeSelection(selectVisible(selectionRef.current, visibleIds, selected)),
    [changeSelection, visibleIds],
  );

  const openFilters = useCallback(() => {
    setFilterDrawerMounted(true);
    setFiltersOpen(true);
  }, []);
  useKeyboardShortcut(
    "s",
    useCallback(() => {
      if (popupOpen()) return;
      searchRef.current?.focus();
      searchRef.current?.select();
    }, []),
    { shift: false },
  );
  useKeyboardShortcut(
    "f",
    useCallback(() => {
      if (!popupOpen()) openFilters();
    }, [openFilters]),
  );

  const applyFilters = useCallback((filters: FilterCondition[]) => update({ filters, page: 1 }), [update]);
  const clearSearch = () =>
    update({ appliedText: "", typedText: "", filters: [], selectedView: "all", page: 1 });

  const writes = useSavedViewWrites(database.id, {
    onCreated: (view) => {
      update({ selectedView: view.id });
      setSaveDialog(null);
    },
    // Only while the deleted view is still the one chosen: the user may have moved on meanwhile.
    onDeleted: (view) => update((current) => (current.selectedView === view.id ? { selectedView: "all" } : {})),
  });
  const definition = () => ({ text: state.typedText.trim(), filters: state.filters, sort: state.sort });

  const chooseView = (view: SavedItemFilter) => {
    const normal = normalizeItemSearchQuery(view.definition);
    update({
      selectedView: view.id,
      appliedText: normal.text,
      typedText: normal.text,
      filters: normal.filters,
      sort: normal.sort,
      page: 1,
    });
  };

  const DrawerPart = filterDrawer.Component;
  const SaveDialogPart = saveFilterDialog.Component;
  const DeleteDialogPart = deleteViewDialog.Component;

  let body: React.ReactNode;
  if (search.isPending) {
    body = <PageLoader label="Loading items..." />;
  } else if (search.isError) {
    body = (
      <Notice tone="error" title="Couldn't load items">
        {errorMessage(search.error, "Try refreshing the page.")}
      </Notice>
    );
  } else if (search.data.items.length > 0) {
    const viewProps = {
      items: search.data.items,
      databaseId: database.id,
      bodyRef,
      restoreLastFocus,
      selectedItemIds: selection,
      onItemSelectionChange,
      onVisibleSelectionChange,
    };
    body = (
      <>
        {state.viewMode === "cards" ? <ItemCardGrid {...viewProps} /> : <ItemTable {...viewProps} />}
        <ItemPager
          page={search.data.page}
          perPage={search.data.per_page}
          totalCount={search.data.total_count}
          onPageChange={(page) => update({ page })}
          onPerPageChange={(perPage) => update({ perPage, page: 1 })}
        />
      </>
    );
  } else if (search.data.total_count > 0) {
    body = <PageLoader label="Loading page..." />;
  } else if (state.appliedText.trim() !== "" || state.filters.length > 0) {
    body = (
      <EmptyBox
        title="No matching items."
        text="Adjust the search text or remove a filter to widen the result set."
        action={
          <Button variant="outline" onClick={clearSearch}>
            <X aria-hidden="true" />
            Clear search
          </Button>
        }
      />
    );
  } else {
    body = (
      <EmptyBox
        title="No items yet."
        text="Add the first item and capture its category, properties and where it lives."
        action={
          <Button onClick={openAddItem}>
            <Plus aria-hidden="true" />
            Add item
          </Button>
        }
      />
    );
  }

  return (
    <section data-slot="items-page" className="flex flex-col gap-4">
      <h1 className="sr-only">Items</h1>
      <ItemsToolbar
        savedViews={
          <SavedViewsMenu
            views={views}
            selected={state.selectedView}
            busy={writes.create.isPending || writes.update.running.size > 0}
            onChooseAll={() =>
              update({ selectedView: "all", appliedText: "", typedText: "", filters: [], sort: DEFAULT_SORT, page: 1 })
            }
            onChoose={chooseView}
            onSaveAs={() => setSaveDialog({ mode: "create", name: "" })}
            onUpdate={(view) => writes.update.mutate({ view, definition: definition() })}
            onDuplicate={(view) => setSaveDialog({ mode: "duplicate", name: `${view.name} copy` })}
            onDelete={setPendingDelete}
            onOpen={preloadViewDialogs}
          />
        }
        searchRef={searchRef}
        typedText={state.typedText}
        onTypedTextChange={(typedText) => update({ typedText })}
        onSubmitSearch={() =>
          update((current) =>
            current.typedText === current.appliedText ? {} : { appliedText: current.typedText, page: 1 },
          )
        }
        onSearchArrowDown={() => bodyRef.current?.querySelector<HTMLElement>("a[data-item-id]")?.focus()}
        sort={state.sort}
        onSortChange={(sort) => update({ sort, page: 1 })}
        filterCount={state.filters.length}
        onOpenFilters={openFilters}
        onFiltersIntent={filterDrawer.preload}
        viewMode={state.viewMode}
        onViewModeChange={(viewMode) => update({ viewMode })}
      />
      {state.filters.length > 0 ? (
        <FilterChips
          filters={state.filters}
          {...lists}
          onRemove={(index) => update((current) => ({ filters: current.filters.filter((_, at) => at !== index), page: 1 }))}
          onClear={() => update({ filters: [], selectedView: "all", page: 1 })}
        />
      ) : null}
      {body}
      <ItemsBulkEdit
        databaseId={database.id}
        selection={selection}
        hasItems={(search.data?.items.length ?? 0) > 0}
        onClearSelection={() => setSelection([])}
      />
      {filterDrawerMounted ? (
        <Suspense fallback={null}>
          <DrawerPart
            open={filtersOpen}
            onOpenChange={setFiltersOpen}
            appliedFilters={state.filters}
            onApply={applyFilters}
            {...lists}
          />
        </Suspense>
      ) : null}
      {saveDialogMounted ? (
        <Suspense fallback={null}>
          <SaveDialogPart
            open={saveDialog !== null}
            mode={saveDialog?.mode ?? "create"}
            name={saveDialog?.name ?? ""}
            onNameChange={(name) => setSaveDialog((current) => (current ? { ...current, name } : current))}
            databaseName={database.name}
            saving={writes.create.isPending}
            onSubmit={(name) => writes.create.mutate({ name, definition: definition() })}
            onOpenChange={(open) => {
              if (!open) setSaveDialog(null);
            }}
          />
        </Suspense>
      ) : null}
      {deleteDialogMounted ? (
        <Suspense fallback={null}>
          <DeleteDialogPart
            open={pendingDelete !== null}
            onOpenChange={(open) => {
              if (!open) setPendingDelete(null);
            }}
            tone="destructive"
            title="Delete this item filter?"
            description={`${lastPendingDelete.current?.name ?? ""} will be removed for everyone in this database.`}
            cancelLabel="Keep filter"
            confirmLabel="Delete filter"
            onConfirm={() => {
              if (pendingDelete) writes.destroy.mutate(pendingDelete);
            }}
          />
        </Suspense>
      ) : null}
    </section>
  );
}
