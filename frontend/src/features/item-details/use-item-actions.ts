import { useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "react-router";
import { itemsApi } from "@/api/catalogue";
import { loansApi } from "@/api/item-records";
import type { Item, Loan } from "@/api/records";
import { useFlash } from "@/components/ui/flash";
import { errorMessage } from "@/features/uploads";
import { invalidateAfterItemWrite } from "./queries";
import { itemKeys } from "@/lib/query-keys";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";

/** Duplicate, delete and mark-as-returned of the item on screen. */
export function useItemActions(databaseId: number, itemId: number, item: Item | undefined, onDeleted: () => void) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { flash } = useFlash();

  const duplicate = useGuardedMutation({
    mutationFn: () => itemsApi.duplicate(itemId),
    onSuccess: ({ item: copy }) => {
      void invalidateAfterItemWrite(queryClient, databaseId);
      queryClient.setQueryData(itemKeys.detail(copy.id), copy);
      flash({
        title: "Item duplicated",
        description: `${copy.item_tag} was created from ${item?.item_tag ?? "the original item"}.`,
      });
      navigate(`/databases/${databaseId}/items/${copy.id}`);
    },
    onError: (error) => flash({ tone: "error", title: "Couldn't duplicate item", description: errorMessage(error, "Couldn't duplicate item.") }),
  });

  const remove = useGuardedMutation({
    mutationFn: () => itemsApi.destroy(itemId),
    onSuccess: () => {
      // Gone first, and its query off, so nothing asks the service for the deleted item again (the
      // page may render once more before the navigation lands).
      onDeleted();
      queryClient.removeQueries({ queryKey: itemKeys.detail(itemId), exact: true });
      flash({ title: "Item deleted" });
      navigate(`/databases/${databaseId}/items`);
      void invalidateAfterItemWrite(queryClient, databaseId, { loans: true });
    },
    onError: (error) => flash({ tone: "error", title: "Couldn't delete item", description: errorMessage(error, "Couldn't delete item.") }),
  });

  const returnLoan = useGuardedMutation({
    mutationFn: (loan: Loan) => loansApi.markReturned(loan.id),
    onSuccess: () => {
      void refresh(queryClient, databaseId, itemId, true);
      flash({ title: "Marked as returned" });
    },
    onError: (error) => flash({ tone: "error", title: "Couldn't return loan", description: errorMessage(error, "Couldn't return loan.") }),
  });

  return { duplicate, remove, returnLoan };
}

/** After a change of the item: its details, every item list, and the database's counts. */
export function refresh(queryClient: ReturnType<typeof useQueryClient>, databaseId: number, itemId: number, loans = false) {
  return Promise.all([
    queryClient.invalidateQueries({ queryKey: itemKeys.detail(itemId) }),
    invalidateAfterItemWrite(queryClient, databaseId, { loans }),
  ]);
}
