import { StrictMode } from "react";
import { createBrowserRouter, RouterProvider } from "react-router";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { AuthProvider } from "@/auth/auth-provider";
import { FlashProvider } from "@/components/ui/flash";
import { routes } from "./routes";

export type AppRouter = ReturnType<typeof createBrowserRouter>;

export function createAppRouter(): AppRouter {
  return createBrowserRouter(routes);
}

/**
 * The application, from the outside in: strict mode, query cache, session, flash notices, router.
 * A navigation renders as an urgent update, not a transition: a transition's commit waits for the new
 * page's images to decode, and meanwhile the old page stays on screen and takes clicks under the new
 * address (a Delete on it would delete the item just left).
 */
export function App({ queryClient, router }: { queryClient: QueryClient; router: AppRouter }) {
  return (
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <AuthProvider>
          <FlashProvider>
            <RouterProvider router={router} useTransitions={false} />
          </FlashProvider>
        </AuthProvider>
      </QueryClientProvider>
    </StrictMode>
  );
}
