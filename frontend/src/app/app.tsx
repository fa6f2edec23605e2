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

/** The application, from the outside in: strict mode, query cache, session, flash notices, router. */
export function App({ queryClient, router }: { queryClient: QueryClient; router: AppRouter }) {
  return (
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <AuthProvider>
          <FlashProvider>
            <RouterProvider router={router} />
          </FlashProvider>
        </AuthProvider>
      </QueryClientProvider>
    </StrictMode>
  );
}
