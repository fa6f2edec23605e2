import { queryOptions } from "@tanstack/react-query";
import { itemFiltersApi, itemsApi } from "@/api/catalogue";
import type { ItemSearchQuery, SavedItemFilter } from "@/api/records";
import { readFilterList, readSort } from "./items-state";
import { itemFilterKeys, itemKeys } from "@/lib/query-keys";

export function itemSearchQuery(databaseId: number, query: ItemSearchQuery) {
  return queryOptions({
    queryKey: itemKeys.search(databaseId, query),
    queryFn: async () => {
      const answer = await itemsApi.search(databaseId, query);
      // The start of the answer-to-paint time that bench/items-list.mjs reads.
      performance.mark("items:search-answer");
      return answer;
    },
  });
}

export function searchContextQuery(databaseId: number) {
  return queryOptions({
    queryKey: itemKeys.searchContext(databaseId),
    queryFn: () => itemsApi.searchContext(databaseId),
  });
}

/** A saved view as the service sent it, read like stored page state: bad entries are dropped. */
function readSavedView(view: SavedItemFilter): SavedItemFilter {
  const definition = (typeof view.definition === "object" && view.definition !== null ? view.definition : {}) as Record<
    string,
    unknown
  >;
  return {
    ...view,
    definition: {
      text: typeof definition.text === "string" ? definition.text : "",
      filters: readFilterList(definition.filters),
      sort: readSort(definition.sort),
    },
  };
}

export function savedViewsQuery(databaseId: number) {
  return queryOptions({
    queryKey: itemFilterKeys.list(databaseId),
    queryFn: async () => (await itemFiltersApi.list(databaseId)).item_filters.map(readSavedView),
  });
}
