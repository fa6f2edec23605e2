// The items page's state kept per database in the tab's sessionStorage, read defensively: a value
// that is not what the page writes gives that member's default, and never an error.
import type { FilterCondition } from "@/api/records";
import { DEFAULT_PER_PAGE, DEFAULT_SORT, SORT_OPTIONS } from "./search-model";

export type ViewMode = "table" | "cards";
export type SelectedView = "all" | number;
export const PAGE_SIZES = [25, 50, 100] as const;

export interface ItemsPageState {
  searchText: string;
  filters: FilterCondition[];
  sort: string;
  page: number;
  perPage: number;
  selectedFilterId: SelectedView;
  viewMode: ViewMode;
}

export const itemsStateKey = (databaseId: number) => `trovena:items-state:${databaseId}`;

function sessionStore(): Storage | null {
  try {
    return typeof window === "undefined" ? null : (window.sessionStorage ?? null);
  } catch {
    return null;
  }
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** Keeps the entries that are objects with a text `field` and `operator`; drops the rest. */
export function readFilterList(value: unknown): FilterCondition[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is FilterCondition =>
      isRecord(entry) && typeof entry.field === "string" && typeof entry.operator === "string",
  );
}

/** One of the six sort keys, else the default. */
export function readSort(value: unknown): string {
  return typeof value === "string" && SORT_OPTIONS.some((option) => option.value === value) ? value : DEFAULT_SORT;
}

const asNumber = (value: unknown): number | null => {
  if (typeof value === "number") return value;
  if (typeof value === "string" && value.trim() !== "") return Number(value);
  return null;
};

function readPage(value: unknown): number {
  const page = asNumber(value);
  return page !== null && Number.isInteger(page) && page > 0 ? page : 1;
}

function readPerPage(value: unknown): number {
  const size = asNumber(value);
  return size !== null && (PAGE_SIZES as readonly number[]).includes(size) ? size : DEFAULT_PER_PAGE;
}

/** Checks each member on its own. */
export function parseItemsState(value: unknown): ItemsPageState | null {
  if (!isRecord(value)) return null;
  return {
    searchText: typeof value.searchText === "string" ? value.searchText : "",
    filters: readFilterList(value.filters),
    sort: readSort(value.sort),
    page: readPage(value.page),
    perPage: readPerPage(value.perPage),
    selectedFilterId:
      value.selectedFilterId === "all" || typeof value.selectedFilterId !== "number" || !Number.isFinite(value.selectedFilterId)
        ? "all"
        : value.selectedFilterId,
    viewMode: value.viewMode === "cards" ? "cards" : "table",
  };
}

export function readItemsState(databaseId: number): ItemsPageState | null {
  try {
    const text = sessionStore()?.getItem(itemsStateKey(databaseId));
    if (text == null) return null;
    return parseItemsState(JSON.parse(text));
  } catch {
    return null;
  }
}

export function writeItemsState(databaseId: number, state: ItemsPageState): void {
  const { searchText, filters, sort, page, perPage, selectedFilterId, viewMode } = state;
  try {
    sessionStore()?.setItem(
      itemsStateKey(databaseId),
      JSON.stringify({ searchText, filters, sort, page, perPage, selectedFilterId, viewMode }),
    );
  } catch {
    // A full or refused storage only loses the page state of the next visit.
  }
}

const lastFocusedKey = (databaseId: number) => `trovena:items-last-focused:${databaseId}`;

/** The item last opened from the list, when one is stored. */
export function readLastFocusedItem(databaseId: number): number | null {
  try {
    const text = sessionStore()?.getItem(lastFocusedKey(databaseId));
    if (text == null || text.trim() === "") return null;
    const id = Number(text);
    return Number.isFinite(id) ? id : null;
  } catch {
    return null;
  }
}

export function writeLastFocusedItem(databaseId: number, id: number | null): void {
  try {
    const storage = sessionStore();
    if (id === null) storage?.removeItem(lastFocusedKey(databaseId));
    else storage?.setItem(lastFocusedKey(databaseId), String(id));
  } catch {
    // Only the focus restore of the next return is lost.
  }
}
