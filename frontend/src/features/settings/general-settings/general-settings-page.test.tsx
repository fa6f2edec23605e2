import { describe, expect, it } from "vitest";
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useQuery } from "@tanstack/react-query";
import { Outlet } from "react-router";
import type { Database } from "@/api/records";
import { renderRoutes } from "@/test/render-app";
import { GeneralSettingsPage } from "../general-settings-page";
import { DATABASE, MEMBER_DATABASE, failure, renderAdminPage, serve } from "@/test/admin-page-harness";
import { NUMBERS_MESSAGE } from "./edit-general-settings-drawer";

/** The shell's source of the open database: the cached database list. */
function ShellFromCache() {
  const { data } = useQuery({ queryKey: ["databases"], queryFn: () => new Promise<Database[]>(() => {}) });
  const database = data?.find((d) => d.id === NUMBERED.id);
  return database ? <Outlet context={{ database, openAddItem: () => {} }} /> : null;
}

const NUMBERED: Database = { ...DATABASE, item_number_prefix: "AC-", next_item_number: 42, item_number_padding: 4 };

function openDrawer() {
  return userEvent.setup();
}

describe("the general settings page", () => {
  it("shows the settings, the next tag and, to a member, only the warning", () => {
    serve(() => Response.json({}));
    renderAdminPage(<GeneralSettingsPage />, { ...MEMBER_DATABASE, item_number_prefix: "" });
    expect(screen.getByText("Owner access required")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Edit settings" })).toBeNull();
    expect(screen.queryByText("Delete Database")).toBeNull();
    expect(screen.getByText("None")).toBeInTheDocument();
    expect(screen.getByTestId("next-item-tag")).toHaveTextContent(/^001$/);
  });

  it("previews the tag live and saves the trimmed values into the database list", async () => {
    const user = openDrawer();
    const { requests } = serve((method, _path, body) =>
      method === "PATCH"
        ? Response.json({ database: { ...NUMBERED, ...(body as { properties: object }).properties } })
        : Response.json({ databases: [NUMBERED] }),
    );
    const { queryClient } = renderAdminPage(<GeneralSettingsPage />, NUMBERED);
    queryClient.setQueryData(["databases"], [NUMBERED, { ...DATABASE, id: 4, name: "Other" }]);
    expect(screen.getByTestId("next-item-tag")).toHaveTextContent("AC-0042");
    await user.click(screen.getByRole("button", { name: "Edit settings" }));
    const preview = screen.getByTestId("item-tag-preview");
    expect(preview).toHaveTextContent("AC-0042");
    await user.clear(screen.getByLabelText("Digits"));
    await user.type(screen.getByLabelText("Digits"), "6");
    await user.clear(screen.getByLabelText("Prefix"));
    await user.type(screen.getByLabelText("Prefix"), " BX-");
    expect(preview.textContent).toBe(" BX-000042");
    await user.clear(screen.getByLabelText("Next item number"));
    expect(preview.textContent).toBe(" BX-000000");
    await user.type(screen.getByLabelText("Next item number"), "123456789");
    expect(preview.textContent).toBe(" BX-123456789");
    const name = screen.getByLabelText("Database name");
    await user.clear(name);
    await user.type(name, "   ");
    expect(screen.getByRole("button", { name: "Save changes" })).toBeDisabled();
    await user.type(name, "Attic  ");
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await screen.findByText("Saved database settings")).toBeInTheDocument();
    const patch = requests.find((r) => r.method === "PATCH")!;
    expect(JSON.parse(patch.body!)).toEqual({
      properties: { name: "Attic", item_number_prefix: "BX-", first_item_number: 1, next_item_number: 123456789, item_number_padding: 6 },
    });
    expect((queryClient.getQueryData(["databases"]) as Database[]).map((d) => d.name)).toEqual(["Attic", "Other"]);
  });

  it.each([
    ["Digits", "0"],
    ["Digits", "-2"],
    ["First item number", "1e3"],
    ["Next item number", "7.9"],
  ])("refuses %s holding %j without a request", async (label, text) => {
    const user = openDrawer();
    const { requests } = serve(() => Response.json({}));
    renderAdminPage(<GeneralSettingsPage />, NUMBERED);
    await user.click(screen.getByRole("button", { name: "Edit settings" }));
    const field = screen.getByLabelText(label);
    await user.clear(field);
    await user.type(field, text);
    // A number field that holds text the browser itself reads as a number still reaches the check.
    const form = document.getElementById("general-settings-form") as HTMLFormElement;
    form.noValidate = true;
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await screen.findByText(NUMBERS_MESSAGE)).toBeInTheDocument();
    expect(requests.filter((r) => r.method === "PATCH")).toEqual([]);
  });

  it("keeps typed edits when the database list is loaded again, and shows a refusal in the drawer", async () => {
    const user = openDrawer();
    serve((method) =>
      method === "PATCH"
        ? failure(422, "validation_failed", { message: "x", details: ["Name is too long (maximum is 100 characters)."] })
        : Response.json({}),
    );
    const view = renderRoutes(
      [
        {
          path: "/databases/:id",
          element: <ShellFromCache />,
          children: [{ path: "settings/general", element: <GeneralSettingsPage /> }],
        },
      ],
      `/databases/${NUMBERED.id}/settings/general`,
    );
    act(() => view.queryClient.setQueryData(["databases"], [NUMBERED]));
    await user.click(await screen.findByRole("button", { name: "Edit settings" }));
    const name = screen.getByLabelText("Database name");
    // An untouched form follows a record loaded again...
    act(() => view.queryClient.setQueryData(["databases"], [{ ...NUMBERED, next_item_number: 50 }]));
    await waitFor(() => expect(screen.getByLabelText("Next item number")).toHaveValue(50));
    // ...a typed one keeps what was typed.
    await user.type(name, " two");
    act(() => view.queryClient.setQueryData(["databases"], [{ ...NUMBERED, next_item_number: 60 }]));
    await screen.findByText("60");
    expect(name).toHaveValue(`${NUMBERED.name} two`);
    expect(screen.getByLabelText("Next item number")).toHaveValue(50);
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    const drawer = screen.getByRole("dialog");
    expect(await within(drawer).findByText("Name is too long (maximum is 100 characters).")).toBeInTheDocument();
  });

  it("deletes after the confirmation, drops the database from the list and replaces the history entry", async () => {
    const user = openDrawer();
    const { paths } = serve(() => new Response(null, { status: 204 }));
    const view = renderAdminPage(<GeneralSettingsPage />, NUMBERED);
    view.queryClient.setQueryData(["databases"], [NUMBERED]);
    await user.click(screen.getByRole("button", { name: "Delete database" }));
    const dialog = screen.getByRole("alertdialog");
    expect(within(dialog).getByText(`Delete ${NUMBERED.name}?`)).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Delete database" }));
    await waitFor(() => expect(view.router.state.location.pathname).toBe("/databases"));
    expect(view.router.state.historyAction).toBe("REPLACE");
    expect(paths()).toContain(`DELETE /databases/${NUMBERED.id}`);
    expect(view.queryClient.getQueryData(["databases"])).toEqual([]);
  });

  it("shows a refused deletion in the delete card and stays", async () => {
    const user = openDrawer();
    serve(() => failure(403, "forbidden", { message: "Only the owner of this database can delete it." }));
    const view = renderAdminPage(<GeneralSettingsPage />, NUMBERED);
    await user.click(screen.getByRole("button", { name: "Delete database" }));
    await user.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Delete database" }));
    expect(await screen.findByText("Only the owner of this database can delete it.")).toBeInTheDocument();
    expect(view.router.state.location.pathname).toBe(`/databases/${NUMBERED.id}/settings/page`);
  });
});
