import { QueryClient } from "@tanstack/react-query";

/** The one query cache of the page: no retry, no refetch on focus, 60 s fresh, kept 5 min unused. */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        retry: false,
        refetchOnWindowFocus: false,
        staleTime: 60_000,
        gcTime: 300_000,
      },
    },
  });
}
