import { QueryClient, type InvalidateOptions, type InvalidateQueryFilters, type Query, type QueryKey } from "@tanstack/react-query";

/**
 * The one query cache of the page: no retry, no refetch on focus, 60 s fresh, kept 5 min unused.
 *
 * A failed entry stays failed until it is refetched or invalidated: a screen that mounts on it (after
 * a failed first-screen prefetch, or a failed reload) shows the failure and sends nothing. The query
 * library marks every failed entry as invalidated itself, so the invalidations made since the failure
 * are counted here.
 */
export function createQueryClient(): QueryClient {
  const invalidatedSinceFailure = new WeakSet<Query>();
  const mayLoadOnMount = (query: Query) => query.state.status !== "error" || invalidatedSinceFailure.has(query);

  class PageQueryClient extends QueryClient {
    override invalidateQueries<TTaggedQueryKey extends QueryKey = QueryKey>(
      filters?: InvalidateQueryFilters<TTaggedQueryKey>,
      options?: InvalidateOptions,
    ): Promise<void> {
      for (const query of this.getQueryCache().findAll(filters)) {
        if (query.state.status === "error") invalidatedSinceFailure.add(query);
      }
      return super.invalidateQueries(filters, options);
    }
  }

  const client = new PageQueryClient({
    defaultOptions: {
      queries: {
        retry: false,
        retryOnMount: mayLoadOnMount,
        refetchOnMount: mayLoadOnMount,
        refetchOnWindowFocus: false,
        staleTime: 60_000,
        gcTime: 300_000,
      },
    },
  });
  client.getQueryCache().subscribe((event) => {
    if (event.type === "updated" && event.action.type === "fetch") invalidatedSinceFailure.delete(event.query);
  });
  return client;
}
