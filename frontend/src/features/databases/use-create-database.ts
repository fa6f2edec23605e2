import { useQueryClient } from "@tanstack/react-query";
import { databasesApi } from "@/api/databases";
import { serviceErrorText } from "@/api/errors";
import type { Database } from "@/api/records";
import { useFlash } from "@/components/ui/flash";
import { databaseKeys } from "@/lib/query-keys";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";

export const DATABASE_NAME_MAX = 100;

/** The failure text of both create forms. */
export function createDatabaseErrorText(failure: unknown): string {
  return serviceErrorText(failure, "Couldn't create database.");
}

/** Creates a database by its trimmed name, flashes the result and hands the new database on. */
export function useCreateDatabase(onCreated: (database: Database) => void) {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  return useGuardedMutation({
    mutationFn: async (name: string) => (await databasesApi.create(name.trim())).database,
    onSuccess: (database) => {
      // The new database's screen reads the cached list at once, before the refetch answers.
      queryClient.setQueryData<Database[]>(databaseKeys.all, (list) => [
        ...(list ?? []).filter((entry) => entry.id !== database.id),
        database,
      ]);
      void queryClient.invalidateQueries({ queryKey: databaseKeys.all });
      flash({ title: "Created database", description: database.name });
      onCreated(database);
    },
  });
}
