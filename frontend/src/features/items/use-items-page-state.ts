import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate, useNavigationType } from "react-router";
import type { FilterCondition } from "@/api/records";
import { readItemsState, writeItemsState, type SelectedView, type ViewMode } from "./items-state";
import { DEFAULT_PER_PAGE, DEFAULT_SORT } from "./search-model";
import { readUrlCriteria, withoutCriteria, type UrlCriteria } from "./url-criteria";

export interface PageCriteria {
  appliedText: string;
  typedText: string;
  filters: FilterCondition[];
  sort: string;
  page: number;
  perPage: number;
  selectedView: SelectedView;
  viewMode: ViewMode;
}

/** An address's criteria over the state before them. */
export function applyUrlCriteria(state: PageCriteria, criteria: UrlCriteria): PageCriteria {
  const next = { ...state, page: 1 };
  if (criteria.text !== undefined) {
    next.appliedText = criteria.text;
    next.typedText = criteria.text;
  } else if (criteria.filters.length > 0) {
    next.appliedText = "";
    next.typedText = "";
  }
  if (criteria.filters.length > 0) {
    next.filters = criteria.filters;
    next.selectedView = "all";
  }
  return next;
}

/** The state a page mounts with: the address's criteria over the stored state over the defaults. */
export function initialCriteria(databaseId: number, search: string): PageCriteria {
  const stored = readItemsState(databaseId);
  const base: PageCriteria = {
    appliedText: stored?.searchText ?? "",
    typedText: stored?.searchText ?? "",
    filters: stored?.filters ?? [],
    sort: stored?.sort ?? DEFAULT_SORT,
    page: stored?.page ?? 1,
    perPage: stored?.perPage ?? DEFAULT_PER_PAGE,
    selectedView: stored?.selectedFilterId ?? "all",
    viewMode: stored?.viewMode ?? "table",
  };
  const criteria = readUrlCriteria(new URLSearchParams(search));
  return criteria ? applyUrlCriteria(base, criteria) : base;
}

/**
 * The items page's criteria: taken from the address and the tab's stored state on mount, taken from
 * the address again whenever its query changes (then removed from it), and stored after each change.
 */
export function useItemsPageState(databaseId: number) {
  const location = useLocation();
  const navigate = useNavigate();
  const navigationType = useNavigationType();
  const [state, setState] = useState(() => initialCriteria(databaseId, location.search));
  const update = useCallback((change: Partial<PageCriteria> | ((state: PageCriteria) => Partial<PageCriteria>)) => {
    setState((current) => ({ ...current, ...(typeof change === "function" ? change(current) : change) }));
  }, []);

  // Criteria in the address: applied (the mount's already are), then removed by one replacing move.
  const handledKey = useRef<string | null>(null);
  const mounted = useRef(false);
  useEffect(() => {
    const criteria = readUrlCriteria(new URLSearchParams(location.search));
    const firstRun = !mounted.current;
    mounted.current = true;
    if (!criteria || handledKey.current === location.key) return;
    handledKey.current = location.key;
    if (!firstRun) update((current) => applyUrlCriteria(current, criteria));
    const rest = withoutCriteria(new URLSearchParams(location.search)).toString();
    void navigate(
      { pathname: location.pathname, search: rest === "" ? "" : `?${rest}`, hash: location.hash },
      { replace: true, state: location.state },
    );
  }, [location, navigate, update]);

  useEffect(() => {
    writeItemsState(databaseId, {
      searchText: state.appliedText,
      filters: state.filters,
      sort: state.sort,
      page: state.page,
      perPage: state.perPage,
      selectedFilterId: state.selectedView,
      viewMode: state.viewMode,
    });
  }, [databaseId, state.appliedText, state.filters, state.sort, state.page, state.perPage, state.selectedView, state.viewMode]);

  // Back and forward, a reload, and the details page's way back give the last opened item the focus.
  const restoreState = (location.state as { restoreFocus?: unknown } | null)?.restoreFocus === true;
  const restoreLastFocus = useMemo(
    () => navigationType === "POP" || restoreState,
    // Once per navigation entry: what the entry was reached by stays its answer while it is shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [location.key],
  );

  return { state, update, restoreLastFocus };
}
