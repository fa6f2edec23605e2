import { useQueryClient } from "@tanstack/react-query";
import { itemFiltersApi } from "@/api/catalogue";
import type { SavedItemFilter, SavedItemFilterDefinition } from "@/api/records";
import { useFlash } from "@/components/ui/flash";
import { errorMessage } from "@/features/uploads/error-message";
import { itemFilterKeys } from "@/lib/query-keys";
import { byId, useGuardedMutation, useGuardedRowMutation } from "@/lib/use-guarded-mutation";

const byView = ({ view }: { view: SavedItemFilter }) => view.id;

/** Creating, updating and deleting saved views, each ending in a flash notice. */
export function useSavedViewWrites(databaseId: number, handlers: {
  onCreated: (view: SavedItemFilter) => void;
  onDeleted: (view: SavedItemFilter) => void;
}) {
  const queryClient = useQueryClient();
  const { flash } = useFlash();
  const refetch = () => queryClient.invalidateQueries({ queryKey: itemFilterKeys.list(databaseId) });

  const create = useGuardedMutation({
    mutationFn: (props: { name: string; definition: SavedItemFilterDefinition }) => itemFiltersApi.create(databaseId, props),
    onSuccess: ({ item_filter: view }) => {
      void refetch();
      handlers.onCreated(view);
      flash({ title: "Saved filter", description: view.name });
    },
    onError: (error) => flash({ tone: "error", title: "Couldn't save filter", description: errorMessage(error, "Try again.") }),
  });

  // Updates and deletions are guarded per view: one under way never holds back another view's.
  const update = useGuardedRowMutation({
    mutationFn: ({ view, definition }: { view: SavedItemFilter; definition: SavedItemFilterDefinition }) =>
      itemFiltersApi.update(view.id, { definition }),
    onSuccess: (_answer, { view }) => {
      void refetch();
      flash({ title: "Updated filter", description: view.name });
    },
    onError: (error) =>
      flash({ tone: "error", title: "Couldn't update filter", description: errorMessage(error, "You may not have permission.") }),
  }, byView);

  const destroy = useGuardedRowMutation({
    mutationFn: (view: SavedItemFilter) => itemFiltersApi.destroy(view.id),
    onSuccess: (_answer, view) => {
      void refetch();
      handlers.onDeleted(view);
      flash({ title: "Deleted filter" });
    },
    onError: (error) =>
      flash({ tone: "error", title: "Couldn't delete filter", description: errorMessage(error, "You may not have permission.") }),
  }, byId);

  return { create, update, destroy };
}
