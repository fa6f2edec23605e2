import { queryOptions } from "@tanstack/react-query";
import { databasesApi } from "@/api/databases";
import { databaseKeys } from "@/lib/query-keys";

/** The user's database list (the `databases` member of the answer). */
export function databasesQuery() {
  return queryOptions({
    queryKey: databaseKeys.all,
    queryFn: async () => (await databasesApi.list()).databases,
  });
}
