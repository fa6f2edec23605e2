import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Outlet } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DatabaseOutletContext } from "@/features/database-shell/database-context";
import { testDatabase } from "@/test/item-fixtures";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { renderRoutes } from "@/test/render-app";
import { DatabaseDashboardPage } from "./dashboard-page";

const stats = {
  total: 10,
  by_category: [],
  by_location: [
    { id: "none", name: "None", count: 7 },
    { id: 3, name: "Garage", count: 3 },
    { id: 4, name: "Loft", count: 0 },
  ],
  by_condition: [],
  by_owner: [{ id: 1, name: "Ada", count: 10 }],
  by_assignee: [],
};

function answer(request: RecordedRequest, fail: string | null): Response {
  const path = new URL(request.url).pathname;
  if (fail && path.includes(fail)) return Response.json({ error: { code: "server_error" } }, { status: 500 });
  if (path.endsWith("/stats")) return Response.json({ stats });
  if (path.endsWith("/loans/active")) return Response.json({ loans: [] });
  if (path.endsWith("/tags")) return Response.json({ tags: [] });
  return Response.json({ items: [], page: 1, per_page: 6, total_count: 0 });
}

function renderDashboard(fail: string | null = null) {
  const recorder = recordFetch((request) => answer(request, fail));
  const openAddItem = vi.fn();
  function Shell() {
    const context: DatabaseOutletContext = { database: testDatabase, openAddItem };
    return <Outlet context={context} />;
  }
  const view = renderRoutes([{ path: "/databases/:id", element: <Shell />, children: [{ index: true, element: <DatabaseDashboardPage /> }] }], `/databases/${testDatabase.id}`);
  return { ...recorder, openAddItem, ...view };
}

afterEach(() => vi.unstubAllGlobals());

describe("DatabaseDashboardPage", () => {
  it("asks for all six lists with the queries of its cards", async () => {
    const { requests } = renderDashboard();
    const ofDatabase = () => requests.filter((r) => new URL(r.url).pathname.includes("/databases/"));
    await vi.waitFor(() => expect(ofDatabase()).toHaveLength(6), { timeout: 20_000 });
    const asked = ofDatabase().map((r) => `${r.method} ${new URL(r.url).pathname.replace(/^.*(?=\/databases\/)/, "")} ${r.body ?? ""}`);
    expect(asked).toEqual([
      `POST /databases/4/items/search {"query":{"sort":"created_at_desc","page":1,"per_page":6}}`,
      "GET /databases/4/stats ",
      "GET /databases/4/loans/active ",
      `POST /databases/4/items/search {"query":{"page":1,"per_page":5,"filters":[{"field":"warranty_status","operator":"equals","value":"expiring_soon"}]}}`,
      `POST /databases/4/items/search {"query":{"page":1,"per_page":5,"filters":[{"field":"warranty_status","operator":"equals","value":"recently_expired"}]}}`,
      "GET /databases/4/tags ",
    ]);
  });

  it("counts only locations that hold items and switches tabs without a request", async () => {
    const { requests } = renderDashboard();
    const summary = await screen.findByRole("region", { name: "Database summary" });
    await within(summary).findByText("10");
    expect(summary).toHaveTextContent("1 location");
    expect(summary).toHaveTextContent("1 owner");
    expect(summary).toHaveTextContent("0 categories");
    expect(await screen.findByText("Add items to see how they're split across categories.")).toBeInTheDocument();
    const before = requests.length;
    await userEvent.click(screen.getByRole("tab", { name: "Location" }));
    expect(screen.getByRole("tab", { name: "Location" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByRole("img", { name: "Total 3" })).toBeInTheDocument();
    expect(screen.getByTitle("Garage - 100%")).toBeInTheDocument();
    expect(requests.length).toBe(before);
  });

  it("shows a failed request as no data: every card its empty text, no error text", async () => {
    renderDashboard("/databases/4/");
    for (const [region, empty] of [
      ["Recently added items", "No items yet"],
      ["Breakdown", "Add items to see how they're split across categories."],
      ["Out on loan", "Nothing's out on loan right now."],
      ["Expiring soon", "Nothing about to lapse"],
      ["Recently expired", "No fresh expiries"],
      ["Top tags", "No tags yet — apply tags to items to see them here."],
    ] as const) {
      expect(await within(screen.getByRole("region", { name: region })).findByText(empty)).toBeInTheDocument();
    }
    const summary = screen.getByRole("region", { name: "Database summary" });
    await vi.waitFor(() => expect(summary).toHaveTextContent(/0\s*items tracked/));
    expect(summary).toHaveTextContent("0 categories");
    expect(screen.queryByText(/couldn't/i)).not.toBeInTheDocument();
  });

  it("opens the add-item drawer from the summary", async () => {
    const { openAddItem } = renderDashboard();
    const summary = await screen.findByRole("region", { name: "Database summary" });
    await userEvent.click(within(summary).getByRole("button", { name: "Add item" }));
    expect(openAddItem).toHaveBeenCalledOnce();
  });
});
