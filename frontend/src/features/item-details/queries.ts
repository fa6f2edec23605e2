import { queryOptions, type QueryClient } from "@tanstack/react-query";
import { itemsApi } from "@/api/catalogue";
import type { Item } from "@/api/records";
import { itemKeys, loanKeys, statsKeys, tagKeys } from "@/lib/query-keys";

/** One item; the cache holds the `Item` itself, which the breadcrumb reads. */
export function itemDetailQuery(itemId: number) {
  return queryOptions({
    queryKey: itemKeys.detail(itemId),
    queryFn: async (): Promise<Item> => (await itemsApi.show(itemId)).item,
  });
}

/**
 * What every item write makes stale: the item lists and details, and the database's counts and
 * tags; loans as well when the write changes who has the item.
 */
export function invalidateAfterItemWrite(queryClient: QueryClient, databaseId: number, { loans = false } = {}) {
  const keys: (readonly unknown[])[] = [itemKeys.all, statsKeys.show(databaseId), tagKeys.list(databaseId)];
  if (loans) keys.push(loanKeys.active(databaseId));
  return Promise.all(keys.map((queryKey) => queryClient.invalidateQueries({ queryKey })));
}
