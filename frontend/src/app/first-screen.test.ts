import { beforeEach, describe, expect, it, vi } from "vitest";
import { createElement } from "react";
import type { RouteObject } from "react-router";
import { resetOriginStoreForTests } from "@/api";
import { recordFetch } from "@/test/fetch-recorder";
import { firstScreenPath, preloadRouteModules, startFirstScreen } from "./first-screen";
import { lazyPage } from "./lazy-page";
import { createQueryClient } from "./query-client";

beforeEach(() => {
  resetOriginStoreForTests();
  localStorage.clear();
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
    await vi.waitFor(() => expect(loads).toStrictEqual(expected));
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
    return vi.waitFor(() => expect(service.requests.map((request) => new URL(request.url).pathname)).toStrictEqual(expected));
  });
});
