import { queryOptions, type QueryClient } from "@tanstack/react-query";
import { itemsApi, statsApi } from "@/api/catalogue";
import { loansApi } from "@/api/item-records";
import type { ItemSearchQuery } from "@/api/records";
import { recentSearch, warrantySearch, type WarrantyCardStatus } from "./dashboard-requests";
import { tagsQuery } from "@/features/tags/queries";
import { itemKeys, loanKeys, statsKeys } from "@/lib/query-keys";

export { RECENT_COUNT, WARRANTY_COUNT, type WarrantyCardStatus } from "./dashboard-requests";

export function recentItemsQuery(db: number) {
  const query: Partial<ItemSearchQuery> = recentSearch;
  return queryOptions({ queryKey: itemKeys.dashboardRecent(db), queryFn: () => itemsApi.search(db, query) });
}

export function statsQuery(db: number) {
  return queryOptions({ queryKey: statsKeys.show(db), queryFn: async () => (await statsApi.show(db)).stats });
}

export function activeLoansQuery(db: number) {
  return queryOptions({ queryKey: loanKeys.active(db), queryFn: async () => (await loansApi.listActive(db)).loans });
}

export function warrantyQuery(db: number, status: WarrantyCardStatus) {
  const query: Partial<ItemSearchQuery> = warrantySearch(status);
  return queryOptions({ queryKey: itemKeys.warranty(db, status), queryFn: () => itemsApi.search(db, query) });
}

/** The six requests of the dashboard, in the order its page asks for them. */
export function dashboardQueries(db: number) {
  return [
    recentItemsQuery(db),
    statsQuery(db),
    activeLoansQuery(db),
    warrantyQuery(db, "expiring_soon"),
    warrantyQuery(db, "recently_expired"),
    tagsQuery(db),
  ] as const;
}

/**
 * Starts the dashboard's requests ahead of its first render; each answer lands in the page's cache
 * entry. Resolves once all six have answered or failed.
 */
export function prefetchDashboard(queryClient: QueryClient, db: number): Promise<void> {
  const [recent, stats, loans, expiring, expired, tags] = dashboardQueries(db);
  return Promise.all([
    queryClient.prefetchQuery(recent),
    queryClient.prefetchQuery(stats),
    queryClient.prefetchQuery(loans),
    queryClient.prefetchQuery(expiring),
    queryClient.prefetchQuery(expired),
    queryClient.prefetchQuery(tags),
  ]).then(() => {});
}
