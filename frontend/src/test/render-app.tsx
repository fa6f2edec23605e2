import { StrictMode, type ReactNode } from "react";
import { render } from "@testing-library/react";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { createMemoryRouter, RouterProvider, type RouteObject } from "react-router";
import { createQueryClient } from "@/app/query-client";
import { AuthProvider } from "@/auth/auth-provider";
import { FlashProvider } from "@/components/ui/flash";

/**
 * Renders routes inside the application's providers, as the entry module does (strict mode included,
 * so effects run twice on mount), at `path`.
 */
export function renderRoutes(routes: RouteObject[], path: string, queryClient: QueryClient = createQueryClient()) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  const result = render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <AuthProvider>
          <FlashProvider>
            <RouterProvider router={router} />
          </FlashProvider>
        </AuthProvider>
      </QueryClientProvider>
    </StrictMode>,
  );
  const here = () => `${router.state.location.pathname}${router.state.location.search}`;
  return { ...result, router, queryClient, here };
}

/** One element at `path`, with a stand-in for every other route it may lead to. */
export function renderAt(path: string, pattern: string, element: ReactNode, queryClient?: QueryClient) {
  return renderRoutes(
    [
      { path: pattern, element },
      { path: "*", element: <p data-testid="elsewhere">elsewhere</p> },
    ],
    path,
    queryClient,
  );
}
