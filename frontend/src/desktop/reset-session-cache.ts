import type { QueryClient } from "@tanstack/react-query";

const CURRENT_USER = ["currentUser"] as const;

/**
 * After the backend server changed: forget the user and every cached answer of the old origin, and
 * check the user again against the new one. With the user gone at once, the session gate shows the
 * sign-in page until the new origin accepts the host's token for it.
 */
export function resetSessionCache(queryClient: QueryClient): void {
  queryClient.setQueryData(CURRENT_USER, null);
  queryClient.removeQueries({ predicate: (query) => query.queryKey[0] !== "currentUser" });
  void queryClient.invalidateQueries({ queryKey: CURRENT_USER });
}
