// Writes to the user's database list, the source the shell reads the open database from.
import type { QueryClient } from "@tanstack/react-query";
import type { Database } from "@/api/records";
import { databaseKeys } from "@/lib/query-keys";

export function replaceCachedDatabase(queryClient: QueryClient, database: Database): void {
  queryClient.setQueryData<Database[]>(databaseKeys.all, (list) =>
    list?.map((entry) => (entry.id === database.id ? { ...entry, ...database } : entry)),
  );
  void queryClient.invalidateQueries({ queryKey: databaseKeys.all });
}

export function removeCachedDatabase(queryClient: QueryClient, databaseId: number): void {
  queryClient.setQueryData<Database[]>(databaseKeys.all, (list) => list?.filter((entry) => entry.id !== databaseId));
  void queryClient.invalidateQueries({ queryKey: databaseKeys.all });
}
