import { queryOptions } from "@tanstack/react-query";
import { databasesApi } from "@/api/databases";

export const databaseKeys = {
  all: ["databases"] as const,
};

/** The user's database list (the `databases` member of the answer). */
export function databasesQuery() {
  return queryOptions({
    queryKey: databaseKeys.all,
    queryFn: async () => (await databasesApi.list()).databases,
  });
}
