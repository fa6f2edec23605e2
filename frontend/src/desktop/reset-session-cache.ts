import type { QueryClient } from "@tanstack/react-query";
import { currentUserKeys, isNotCurrentUser } from "@/lib/query-keys";

/**
 * After the backend server changed: forget the user and every cached answer of the old origin, and
 * check the user again against the new one. With the user gone at once, the session gate shows the
 * sign-in page until the new origin accepts the host's token for it.
 */
export function resetSessionCache(queryClient: QueryClient): void {
  queryClient.setQueryData(currentUserKeys.all, null);
  queryClient.removeQueries({ predicate: isNotCurrentUser });
  void queryClient.invalidateQueries({ queryKey: currentUserKeys.all });
}
