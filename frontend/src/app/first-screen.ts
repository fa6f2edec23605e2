// The first screen's requests and modules, started together as the entry runs instead of one after
// the other as each screen mounts: the session check, the database list of a returning user, and
// the page modules of the route the address (or the remembered database) leads to.
import { isValidElement } from "react";
import { matchRoutes, type RouteObject } from "react-router";
import type { QueryClient } from "@tanstack/react-query";
import { currentUserKey, fetchCurrentUser } from "@/auth/auth-provider";
import { databasesQuery } from "@/features/databases/queries";
import { anyRememberedDatabase } from "@/lib/last-database";

/** The path whose modules the first screen needs: "/" leads on to the remembered database. */
export function firstScreenPath(pathname: string, remembered: number | null): string {
  return pathname === "/" && remembered !== null ? `/databases/${remembered}` : pathname;
}

function hasPreload(type: unknown): type is { preload: () => Promise<unknown> } {
  return typeof type === "function" && typeof (type as { preload?: unknown }).preload === "function";
}

/** Starts loading the lazy page modules the path's routes render (a failure shows when the route renders). */
export function preloadRouteModules(routes: RouteObject[], path: string): number {
  let started = 0;
  for (const { route } of matchRoutes(routes, path) ?? []) {
    if (isValidElement(route.element) && hasPreload(route.element.type)) {
      route.element.type.preload().catch(() => {});
      started += 1;
    }
  }
  return started;
}

export function startFirstScreen(queryClient: QueryClient, routes: RouteObject[], pathname: string): void {
  const remembered = anyRememberedDatabase();
  void queryClient.prefetchQuery({ queryKey: currentUserKey, queryFn: fetchCurrentUser });
  if (remembered !== null) void queryClient.prefetchQuery(databasesQuery());
  preloadRouteModules(routes, firstScreenPath(pathname, remembered));
}
