import { queryOptions } from "@tanstack/react-query";
import { tagsApi } from "@/api/catalogue";
import { tagKeys } from "@/lib/query-keys";

/** A database's tags: the dashboard's cloud and the tag fields of the item screens share the entry. */
export function tagsQuery(databaseId: number, enabled = true) {
  return queryOptions({
    queryKey: tagKeys.list(databaseId),
    queryFn: async () => (await tagsApi.list(databaseId)).tags,
    enabled,
  });
}
