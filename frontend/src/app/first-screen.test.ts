import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createElement } from "react";
import type { RouteObject } from "react-router";
import { render, screen } from "@testing-library/react";
import { ApiError, ApiNetworkError } from "@/api/errors";
import { resetOriginStoreForTests } from "@/api/origin";
import { earlyRequestKey } from "@/api/early-requests";
import { DEFAULT_BACKEND_ORIGIN } from "@/api/settings";
import { DASHBOARD_REQUESTS } from "@/features/dashboard/dashboard-requests";
import { dashboardQueries } from "@/features/dashboard/queries";
import { recordFetch } from "@/test/fetch-recorder";
import { firstAddress, firstScreenPath, preloadRouteModules, startFirstScreen } from "./first-screen";
import { lazyPage } from "./lazy-page";
import { createQueryClient } from "./query-client";

beforeEach(() => {
  resetOriginStoreForTests();
  localStorage.clear();
});
afterEach(() => {
  delete window.__TROVENA_EARLY__;
  delete window.__TROVENA_EARLY_DASHBOARD__;
});

function pages() {
  const loads: string[] = [];
  const page = (name: string) =>
    lazyPage(
      async () => {
        loads.push(name);
        return { Page: () => null };
      },
      (module) => module.Page,
    );
  const [Shell, Dashboard, Items, List] = ["shell", "dashboard", "items", "list"].map(page);
  const routes: RouteObject[] = [
    {
      children: [
        { path: "/databases", element: createElement(List!) },
        {
          path: "/databases/:id",
          element: createElement(Shell!),
          children: [
            { index: true, element: createElement(Dashboard!) },
            { path: "items", element: createElement(Items!) },
          ],
        },
        { path: "/", element: createElement("p") },
      ],
    },
  ];
  return { routes, loads };
}

describe("the first screen's modules", () => {
  it.each([
    ["/", null, "/"],
    ["/", 7, "/databases/7"],
    ["/databases/3/items", 7, "/databases/3/items"],
  ])("%s with remembered database %s loads the modules of %s", (path, remembered, expected) => {
    expect(firstScreenPath(path, remembered)).toBe(expected);
  });

  it.each([
    ["/databases/7", ["shell", "dashboard"]],
    ["/databases/7/items", ["shell", "items"]],
    ["/databases", ["list"]],
    ["/", []],
  ])("%s starts loading %j at once", async (path, expected) => {
    const { routes, loads } = pages();
    preloadRouteModules(routes, path);
    await vi.waitFor(() => expect(loads).toStrictEqual(expected), { timeout: 20_000 });
  });
});

describe("a page that draws with more than its module", () => {
  it("is ready ahead only once that is there too, and renders without waiting for it when entered", async () => {
    let release!: () => void;
    const icons = new Promise<void>((resolve) => (release = resolve));
    const Page = lazyPage(
      async () => ({ Page: () => createElement("p", null, "The page") }),
      (module) => module.Page,
      () => icons,
    );
    let ready = false;
    void Page.preload().then(() => (ready = true));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(ready).toBe(false);
    render(createElement(Page));
    await screen.findByText("The page");
    release();
    await vi.waitFor(() => expect(ready).toBe(true), { timeout: 20_000 });
  });
});

describe("the first screen's requests", () => {
  it.each([
    ["a returning user", "7", ["/api/v1/user", "/api/v1/databases"]],
    ["a first visit", null, ["/api/v1/user"]],
  ])("for %s start together, before any answer", (_who, stored, expected) => {
    if (stored !== null) localStorage.setItem("trovena.last-database.5", stored);
    // No answer ever comes: whatever is asked was asked without waiting for another answer.
    const service = recordFetch(() => new Promise<Response>(() => {}) as unknown as Response);
    startFirstScreen(createQueryClient(), [], "/");
    return vi.waitFor(() => expect(service.requests.map((request) => new URL(request.url).pathname)).toStrictEqual(expected), { timeout: 20_000 });
  });
});

const ADA = { id: 5, name: "Ada", email: "ada@example.test" };
const DATABASES = [
  { id: 3, name: "Ada's home", role: "owner" },
  { id: 4, name: "Shared", role: "editor" },
];
const DASHBOARD_OF_3 = [
  "POST /api/v1/databases/3/items/search",
  "GET /api/v1/databases/3/stats",
  "GET /api/v1/databases/3/loans/active",
  "POST /api/v1/databases/3/items/search",
  "POST /api/v1/databases/3/items/search",
  "GET /api/v1/databases/3/tags",
];

/** A service whose /user and /databases answers the test lets go; every other request is recorded. */
function heldService(user: "ada" | "signed out") {
  const held: Record<string, () => void> = {};
  const service = recordFetch(({ url }) => {
    const path = new URL(url).pathname;
    const answer =
      path === "/api/v1/user"
        ? user === "ada"
          ? Response.json({ user: ADA })
          : Response.json({ error: { code: "unauthorized" } }, { status: 401 })
        : path === "/api/v1/databases"
          ? Response.json({ databases: DATABASES })
          : Response.json({ items: [], total_count: 0, stats: { total: 0 }, loans: [], tags: [] });
    if (path !== "/api/v1/user" && path !== "/api/v1/databases") return answer;
    return new Promise<Response>((resolve) => (held[path] = () => resolve(answer)));
  });
  const sent = () => service.requests.map((request) => `${request.method} ${new URL(request.url).pathname}`);
  const answer = async (path: string) => {
    await vi.waitFor(() => expect(held[path]).toBeDefined(), { timeout: 20_000 });
    held[path]!();
  };
  return { sent, answer, requests: () => service.requests };
}

describe("the dashboard's requests on the first screen", () => {
  it.each([
    ["/ with the last database 3", "/", "3", "ada", DASHBOARD_OF_3],
    ["/databases/3", "/databases/3", "3", "ada", DASHBOARD_OF_3],
    ["/databases/3 without a remembered database", "/databases/3", null, "ada", DASHBOARD_OF_3],
    ["/ with a last database no longer in the list", "/", "9", "ada", []],
    ["/databases/9, not in the list", "/databases/9", "3", "ada", []],
    ["the items page", "/databases/3/items", "3", "ada", []],
    ["a signed-out visitor with a remembered database", "/", "3", "signed out", []],
    ["a signed-out visitor at a dashboard's address", "/databases/3", null, "signed out", []],
  ] as const)("%s: only once the session and the list are known", async (_case, path, stored, user, expected) => {
    if (stored !== null) localStorage.setItem("trovena.last-database.5", stored);
    const service = heldService(user);
    const ready = startFirstScreen(createQueryClient(), [], path);
    await service.answer("/api/v1/user");
    const listAsked = stored !== null || (user === "ada" && path.startsWith("/databases/"));
    if (listAsked) {
      // Nothing for a database goes out before its list is known.
      await vi.waitFor(() => expect(service.sent()).toContain("GET /api/v1/databases"), { timeout: 20_000 });
      expect(service.sent().filter((request) => /\/databases\/\d/.test(request))).toStrictEqual([]);
      await service.answer("/api/v1/databases");
    }
    await ready;
    // A prefetch sends its requests a few promise steps after it starts: one timer turn lets them all out.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(service.sent().filter((request) => /\/databases\/\d/.test(request))).toStrictEqual(expected);
  });

  it("the first screen is ready only once the list is there", async () => {
    localStorage.setItem("trovena.last-database.5", "3");
    const service = heldService("ada");
    let ready = false;
    void startFirstScreen(createQueryClient(), [], "/").then(() => (ready = true));
    await service.answer("/api/v1/user");
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(ready).toBe(false);
    await service.answer("/api/v1/databases");
    await vi.waitFor(() => expect(ready).toBe(true), { timeout: 20_000 });
  });
});

describe("the address / settled before the router starts", () => {
  it.each([
    ["the last database, in the list", "/", "3", DATABASES, "/databases/3"],
    ["a last database no longer in the list", "/", "9", DATABASES, "/databases"],
    ["no last database", "/", null, DATABASES, "/databases"],
    ["the list not loaded", "/", "3", undefined, null],
    ["another address", "/databases/4", "3", DATABASES, null],
  ] as const)("%s", (_case, path, stored, databases, expected) => {
    if (stored !== null) localStorage.setItem("trovena.last-database.5", stored);
    const queryClient = createQueryClient();
    queryClient.setQueryData(["currentUser"], ADA);
    if (databases) queryClient.setQueryData(["databases"], databases);
    expect(firstAddress(path, queryClient)).toBe(expected);
  });

  it("is left to the redirect while the session is unknown or signed out", () => {
    const queryClient = createQueryClient();
    queryClient.setQueryData(["databases"], DATABASES);
    expect(firstAddress("/", queryClient)).toBeNull();
    queryClient.setQueryData(["currentUser"], null);
    expect(firstAddress("/", queryClient)).toBeNull();
  });
});

const API = `${DEFAULT_BACKEND_ORIGIN}/api/v1`;
const STATS = { total: 12, by_category: [], by_location: [], by_owner: [] };

/**
 * The entry document's answers as index.html leaves them: the session and the list, and the
 * dashboard's six requests for database `db` with `answer` for each.
 */
function earlyAnswers(db: number, answer: (request: (typeof DASHBOARD_REQUESTS)[number]) => Promise<Response>) {
  const early: Record<string, Promise<Response>> = {
    [earlyRequestKey("GET", `${API}/user`)]: Promise.resolve(Response.json({ user: ADA })),
    [earlyRequestKey("GET", `${API}/databases`)]: Promise.resolve(Response.json({ databases: DATABASES })),
  };
  for (const request of DASHBOARD_REQUESTS) early[earlyRequestKey(request.method, `${API}/databases/${db}${request.path}`, request.body)] = answer(request);
  window.__TROVENA_EARLY__ = early;
  window.__TROVENA_EARLY_DASHBOARD__ = Promise.resolve(db);
}

const dashboardAnswer = (request: (typeof DASHBOARD_REQUESTS)[number]) =>
  Promise.resolve(
    request.path === "/stats"
      ? Response.json({ stats: STATS })
      : Response.json({ items: [], page: 1, per_page: 6, total_count: 0, loans: [], tags: [] }),
  );

describe("the dashboard's answers the entry document asked for", () => {
  it("are what the dashboard's queries would send", async () => {
    localStorage.setItem("trovena.last-database.5", "3");
    const service = heldService("ada");
    const ready = startFirstScreen(createQueryClient(), [], "/");
    await service.answer("/api/v1/user");
    await service.answer("/api/v1/databases");
    await ready;
    const sent = service.requests().filter((request) => /\/databases\/\d/.test(request.url));
    expect(sent.map(({ method, url, body }) => ({ method, url, body }))).toStrictEqual(
      DASHBOARD_REQUESTS.map(({ method, path, body }) => ({ method, url: `${API}/databases/3${path}`, body })),
    );
  });

  it("are taken for the database the first screen shows, and nothing is asked again", async () => {
    localStorage.setItem("trovena.last-database.5", "3");
    earlyAnswers(3, dashboardAnswer);
    const service = recordFetch(() => Response.json({ from: "network" }));
    const queryClient = createQueryClient();
    await startFirstScreen(queryClient, [], "/");
    expect(service.requests).toStrictEqual([]);
    // The first render finds every answer in the cache.
    for (const query of dashboardQueries(3)) expect(queryClient.getQueryState(query.queryKey)?.status).toBe("success");
    expect(queryClient.getQueryData(dashboardQueries(3)[1].queryKey)).toStrictEqual(STATS);
  });

  it("are dropped when the first screen shows another database, and never land later", async () => {
    // The entry document asked for 4's dashboard; by the time the list is known, the user's last
    // database is 3 (opened in another tab meanwhile).
    localStorage.setItem("trovena.last-database.5", "3");
    earlyAnswers(4, dashboardAnswer);
    const service = recordFetch(({ url }) =>
      url.endsWith("/stats") ? Response.json({ stats: { ...STATS, total: 1 } }) : Response.json({ items: [], total_count: 0, loans: [], tags: [] }),
    );
    const queryClient = createQueryClient();
    await startFirstScreen(queryClient, [], "/");
    expect(service.requests.map((request) => `${request.method} ${new URL(request.url).pathname}`)).toStrictEqual(DASHBOARD_OF_3);
    for (const query of dashboardQueries(4)) expect(queryClient.getQueryState(query.queryKey)).toBeUndefined();
    // Opening database 4 later asks the service, not the page's start.
    await queryClient.fetchQuery(dashboardQueries(4)[1]);
    expect(service.requests.at(-1)?.url).toBe(`${API}/databases/4/stats`);
    expect(queryClient.getQueryData(dashboardQueries(4)[1].queryKey)).toStrictEqual({ ...STATS, total: 1 });
  });

  it("show a failure as the request's own failure, and are not asked again", async () => {
    localStorage.setItem("trovena.last-database.5", "3");
    earlyAnswers(3, (request) =>
      request.path === "/stats"
        ? Promise.resolve(Response.json({ error: { code: "internal_error", description: "Broken." } }, { status: 500 }))
        : request.path === "/tags"
          ? Promise.reject(new TypeError("Failed to fetch"))
          : dashboardAnswer(request),
    );
    const service = recordFetch();
    const queryClient = createQueryClient();
    await startFirstScreen(queryClient, [], "/");
    expect(service.requests).toStrictEqual([]);
    const [, stats, , , , tags] = dashboardQueries(3);
    expect(queryClient.getQueryState(stats.queryKey)?.status).toBe("error");
    expect(queryClient.getQueryState(stats.queryKey)?.error).toBeInstanceOf(ApiError);
    expect((queryClient.getQueryState(stats.queryKey)?.error as ApiError).status).toBe(500);
    expect(queryClient.getQueryState(tags.queryKey)?.status).toBe("error");
    expect(queryClient.getQueryState(tags.queryKey)?.error).toBeInstanceOf(ApiNetworkError);
  });
});
