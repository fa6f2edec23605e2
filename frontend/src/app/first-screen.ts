// The first screen's requests and modules, started together as the entry runs instead of one after
// the other as each screen mounts: the session check, the database list of a returning user, the
// page modules of the route the address (or the remembered database) leads to, and, once the session
// and the list are known, the dashboard's own requests (sent by the entry document when it could).
import { isValidElement } from "react";
import { matchRoutes, type RouteObject } from "react-router";
import type { QueryClient } from "@tanstack/react-query";
import type { Database, User } from "@/api/records";
import { dropEarlyResponses, earlyDashboard } from "@/api/early-requests";
import { fetchCurrentUser } from "@/auth/auth-provider";
import { prefetchDashboard } from "@/features/dashboard/queries";
import { databasesQuery } from "@/features/databases/queries";
import { currentUserKeys, databaseKeys } from "@/lib/query-keys";
import { anyRememberedDatabase } from "@/lib/last-database";
import { rootRedirectTarget } from "./root-redirect";

/** The path whose modules the first screen needs: "/" leads on to the remembered database. */
export function firstScreenPath(pathname: string, remembered: number | null): string {
  return pathname === "/" && remembered !== null ? `/databases/${remembered}` : pathname;
}

function hasPreload(type: unknown): type is { preload: () => Promise<unknown> } {
  return typeof type === "function" && typeof (type as { preload?: unknown }).preload === "function";
}

/**
 * Starts loading the lazy page modules the path's routes render; resolves when all have loaded or
 * failed (a failure shows when the route renders).
 */
export function preloadRouteModules(routes: RouteObject[], path: string): Promise<void> {
  const loads: Promise<unknown>[] = [];
  for (const { route } of matchRoutes(routes, path) ?? []) {
    if (isValidElement(route.element) && hasPreload(route.element.type)) {
      loads.push(route.element.type.preload().catch(() => {}));
    }
  }
  return Promise.all(loads).then(() => {});
}

const DASHBOARD_PATH = /^\/databases\/(\d+)\/?$/;
const SHELL_PATH = /^\/databases\/\d+(\/|$)/;

/**
 * The database whose dashboard the address leads to, once the user and their list are known: "/"
 * leads to the user's last database (as the root redirect decides). Null when the address leads
 * elsewhere or the database is not one the user may open.
 */
export function firstDashboard(pathname: string, user: User | null, databases: Database[] | null): number | null {
  if (user === null || databases === null) return null;
  const path = pathname === "/" ? rootRedirectTarget(user.id, databases) : pathname;
  const id = Number(DASHBOARD_PATH.exec(path)?.[1] ?? Number.NaN);
  return databases.some((database) => database.id === id) ? id : null;
}

/**
 * The address "/" leads to once the session and the list are in the cache, decided as the root
 * redirect decides it; null while either is missing (the redirect then decides when they come).
 * Settling it before the router starts saves the first render a pass through the redirect.
 */
export function firstAddress(pathname: string, queryClient: QueryClient): string | null {
  if (pathname !== "/") return null;
  const user = queryClient.getQueryData<User | null>(currentUserKeys.all);
  const databases = queryClient.getQueryData<Database[]>(databaseKeys.all);
  return user && databases ? rootRedirectTarget(user.id, databases) : null;
}

const settled = <T>(promise: Promise<T>): Promise<T | null> => promise.catch(() => null);

/**
 * Starts the first screen's requests and modules. Resolves once the session is known and, for a
 * returning user, the database list and the modules of the screen the address leads to are there:
 * what the first render needs so that it draws that screen rather than a loading frame.
 */
export function startFirstScreen(queryClient: QueryClient, routes: RouteObject[], pathname: string): Promise<void> {
  const remembered = anyRememberedDatabase();
  const user = settled(queryClient.fetchQuery({ queryKey: currentUserKeys.all, queryFn: fetchCurrentUser }));
  // A remembered database marks a returning user: the list is asked for with the session check.
  // Elsewhere in a database's screens the list waits for a signed-in user.
  const databases =
    remembered !== null
      ? settled(queryClient.fetchQuery(databasesQuery()))
      : SHELL_PATH.test(pathname)
        ? user.then((known) => (known ? settled(queryClient.fetchQuery(databasesQuery())) : null))
        : null;
  const modules = preloadRouteModules(routes, firstScreenPath(pathname, remembered));
  if (databases === null) return Promise.all([user, modules]).then(() => {});
  // The dashboard's requests go out as soon as the session and the list allow it, while its modules
  // are still loading, instead of after the shell has rendered. The entry document has usually sent
  // them already: its answers are taken when they are for the same database, and dropped otherwise.
  // The first render waits for the answers, so that the dashboard is drawn with its data.
  const dashboard = Promise.all([user, databases]).then(async ([known, list]) => {
    const id = firstDashboard(pathname, known, list);
    if ((await earlyDashboard()) !== id) dropEarlyResponses();
    if (id !== null) await prefetchDashboard(queryClient, id);
    dropEarlyResponses();
  });
  return Promise.all([dashboard, modules]).then(() => {});
}
