import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import { QueryClientProvider } from "@tanstack/react-query";
import { createMemoryRouter, RouterProvider } from "react-router";
import { resetOriginStoreForTests } from "@/api/origin";
import { AuthProvider } from "@/auth/auth-provider";
import { FlashProvider } from "@/components/ui/flash";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { createQueryClient } from "./query-client";
import { routes } from "./routes";

const user = { id: 5, name: "Ada", email: "ada@example.test" };
const database = (id: number) => ({
  id, name: `Database ${id}`, role: "owner", item_number_prefix: "", first_item_number: 1, next_item_number: 1,
  item_number_padding: 3,
});

function service({ signedIn = true, databases = [database(3)] as unknown[] | "fail" } = {}) {
  return recordFetch((request: RecordedRequest) => {
    const path = new URL(request.url).pathname;
    if (path.endsWith("/user")) {
      return signedIn ? Response.json({ user }) : Response.json({ error: { code: "unauthenticated" } }, { status: 401 });
    }
    if (path.endsWith("/databases")) {
      return databases === "fail" ? new Response("down", { status: 503 }) : Response.json({ databases });
    }
    return new Response(null, { status: 404 });
  });
}

function open(path: string) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  render(
    <QueryClientProvider client={createQueryClient()}>
      <AuthProvider>
        <FlashProvider>
          <RouterProvider router={router} />
        </FlashProvider>
      </AuthProvider>
    </QueryClientProvider>,
  );
  const here = () => `${router.state.location.pathname}${router.state.location.search}${router.state.location.hash}`;
  return { router, here };
}

beforeEach(() => {
  resetOriginStoreForTests();
  localStorage.clear();
});
afterEach(() => localStorage.clear());

describe("route table", () => {
  // The page-module case waits for the route, not for a busy machine's first transform of the
  // page's whole module graph.
  beforeAll(() => import("@/features/settings/locations-page"), 60_000);

  it.each([
    ["/account/12/items/7?x=1#top", "/databases/12/items/7?x=1#top"],
    ["/account/12", "/databases/12"],
    ["/accounts", "/databases"],
    ["/nowhere", "/databases"],
  ])("%s lands on %s", async (from, to) => {
    service({ databases: [] });
    const { here } = open(from);
    await waitFor(() => expect(here()).toBe(to));
  });

  it("sends a visitor who is not signed in to the sign-in page", async () => {
    service({ signedIn: false });
    const { here } = open("/databases/3/items");
    await waitFor(() => expect(here()).toBe("/login"));
  });

  it("loads a page module on first entry and shows it with its title", async () => {
    service();
    open("/databases/3/settings/locations");
    expect(await screen.findByRole("heading", { name: "Locations", level: 1 })).toBeInTheDocument();
    // The title follows the page in an effect, which may run after the heading has shown.
    await waitFor(() => expect(document.title).toBe("Locations · Database 3 · Trovena"));
  });

  it("shows the session error with its diagnostics when the user check fails", async () => {
    recordFetch(() => new Response("gateway down", { status: 502, statusText: "Bad Gateway" }));
    open("/databases");
    expect(await screen.findByText("Couldn't verify your session")).toBeInTheDocument();
    expect(screen.getByText("Status: HTTP 502 Bad Gateway")).toBeInTheDocument();
    expect(screen.getByText("Code: unknown_error")).toBeInTheDocument();
  });
});

describe("RootRedirect", () => {
  it("moves the legacy entry of user 5 and opens that database", async () => {
    localStorage.setItem("trovena.last-account.5", "3");
    service({ databases: [database(2), database(3)] });
    const { here } = open("/");
    await waitFor(() => expect(here()).toBe("/databases/3"));
    expect(localStorage.getItem("trovena.last-account.5")).toBeNull();
    expect(localStorage.getItem("trovena.last-database.5")).toBe("3");
  });

  it.each([
    ["the stored database is no longer in the list", "9", [database(3)]],
    ["nothing is stored", null, [database(3)]],
    ["the database list fails", "3", "fail" as const],
  ])("goes to the database list when %s", async (_name, stored, databases) => {
    if (stored !== null) localStorage.setItem("trovena.last-database.5", stored);
    service({ databases });
    const { here } = open("/");
    await waitFor(() => expect(here()).toBe("/databases"));
    if (stored !== null) expect(localStorage.getItem("trovena.last-database.5")).toBe(stored);
  });
});
