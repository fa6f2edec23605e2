import { describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { LocationsPage } from "../locations-page";
import { BorrowersPage } from "../borrowers-page";
import { DATABASE, renderSettingsPage, serveList } from "@/test/settings-page-harness";

const HALL = { id: 7, name: "Hall", default: false, items_count: 1 };
const ATTIC = { id: 8, name: "Attic", default: true, items_count: 0 };

function errorAnswer(details: string[]) {
  return Response.json(
    { error: { code: "validation_failed", detail: { message: "Validation failed", details } } },
    { status: 422 },
  );
}

describe("a reference-list page", () => {
  it("creates a trimmed name, invalidating only its own list", async () => {
    const user = userEvent.setup();
    const server = serveList("locations", [HALL]);
    const { queryClient } = renderSettingsPage(<LocationsPage />);
    queryClient.setQueryData(["items", "search"], { stale: true });
    expect(await screen.findByText("1 item")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "New location" }));
    const create = screen.getByRole("button", { name: "Create location" });
    await user.type(screen.getByLabelText("Name"), "   ");
    expect(create).toBeDisabled();
    await user.type(screen.getByLabelText("Name"), "Shed  ");
    await user.click(create);
    expect(await screen.findByText("Created location")).toBeInTheDocument();
    expect(server.writes()).toEqual([
      { method: "POST", path: `/databases/${DATABASE.id}/locations`, body: { properties: { name: "Shed" } } },
    ]);
    expect(queryClient.getQueryState(["items", "search"])?.isInvalidated).toBe(false);
    await waitFor(() => expect(server.requests.filter((r) => r.url.endsWith("/databases/3/locations") && r.method === "GET")).toHaveLength(2));
  });

  it.each([
    ["an unchanged name after trimming", "  Hall ", []],
    ["a change of case", "hall", [{ method: "PATCH", path: "/locations/7", body: { properties: { name: "hall" } } }]],
  ])("saving %s", async (_what, typed, writes) => {
    const user = userEvent.setup();
    const server = serveList("locations", [HALL]);
    renderSettingsPage(<LocationsPage />);
    await user.click(await screen.findByRole("button", { name: /Hall/ }));
    const name = screen.getByLabelText("Name");
    await user.clear(name);
    await user.type(name, typed);
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(server.writes()).toEqual(writes);
  });

  it.each([
    ["the service's sentences", () => errorAnswer(["Name has already been taken."]), "Name has already been taken."],
    ["a network failure", () => "network" as const, "Couldn't create location."],
  ])("a refused create shows %s in the drawer", async (_what, answer, shown) => {
    const user = userEvent.setup();
    const server = serveList("locations", [HALL]);
    renderSettingsPage(<LocationsPage />);
    await screen.findByText("Hall");
    await user.click(screen.getByRole("button", { name: "New location" }));
    await user.type(screen.getByLabelText("Name"), "Hall");
    server.failNext(answer());
    await user.click(screen.getByRole("button", { name: "Create location" }));
    expect(await within(screen.getByRole("dialog")).findByText(shown)).toBeInTheDocument();
    expect(screen.getByLabelText("Name")).toHaveValue("Hall");
  });

  it("deletes after a confirmation naming the count, and sets and clears the default", async () => {
    const user = userEvent.setup();
    const server = serveList("locations", [HALL, ATTIC]);
    renderSettingsPage(<LocationsPage />);
    await user.click(await screen.findByRole("button", { name: "Make default" }));
    await user.click(screen.getByRole("button", { name: "Remove default location" }));
    await user.click(screen.getByRole("button", { name: /Hall/ }));
    await user.click(screen.getByRole("button", { name: "Delete" }));
    const confirm = await screen.findByRole("alertdialog");
    expect(within(confirm).getByText('Delete "Hall"?')).toBeInTheDocument();
    expect(
      within(confirm).getByText(
        "1 item is currently assigned to this location. They'll keep existing but will lose their location. This can't be undone.",
      ),
    ).toBeInTheDocument();
    await user.click(within(confirm).getByRole("button", { name: "Delete location" }));
    expect(await screen.findByText("Deleted location")).toBeInTheDocument();
    expect(server.writes().map((w) => `${w.method} ${w.path}`)).toEqual([
      "PATCH /locations/7/default",
      "DELETE /locations/8/default",
      "DELETE /locations/7",
    ]);
  });

  it("borrowers show names only, without default buttons", async () => {
    serveList("borrowers", [{ id: 2, name: "Jamie" }]);
    renderSettingsPage(<BorrowersPage />);
    const row = await screen.findByRole("button", { name: "Jamie" });
    expect(row).toHaveTextContent(/^Jamie$/);
    expect(screen.queryByRole("button", { name: /default/i })).toBeNull();
  });
});
