import { describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AssigneesPage } from "../assignees-page";
import { OwnersPage } from "../owners-page";
import { SourcesPage } from "../sources-page";
import { DATABASE, renderSettingsPage, serveList } from "@/test/settings-page-harness";

const SAM = { id: 4, name: "Sam", type: "self", default: false, items_count: 3 };
const NOBODY = { id: 5, name: "Lee", type: null, default: false, items_count: 0 };
const SHOP = { id: 9, name: "bookshop", type: "retail_store", logo_url: "http://127.0.0.1:1/logo.png", acquisitions_count: 1 };

describe("owners", () => {
  it("rows read type and count; an owner without a type reads No type", async () => {
    serveList("owners", [SAM, NOBODY]);
    renderSettingsPage(<OwnersPage />);
    expect(await screen.findByText("Self - 3 items")).toBeInTheDocument();
    expect(screen.getByText("No type - 0 items")).toBeInTheDocument();
  });

  it.each([
    ["create with Not specified leaves type out", "New owner", "", "Create owner",
      { method: "POST", path: `/databases/${DATABASE.id}/owners`, body: { properties: { name: "Robin" } } }],
    ["create with a type sends it", "New owner", "partner", "Create owner",
      { method: "POST", path: `/databases/${DATABASE.id}/owners`, body: { properties: { name: "Robin", type: "partner" } } }],
    ["update to Not specified sends null", /Sam/, "", "Save changes",
      { method: "PATCH", path: "/owners/4", body: { properties: { name: "Robin", type: null } } }],
  ])("%s", async (_what, open, type, submit, write) => {
    const user = userEvent.setup();
    const server = serveList("owners", [SAM]);
    renderSettingsPage(<OwnersPage />);
    await screen.findByText("Sam");
    await user.click(screen.getByRole("button", { name: open }));
    const name = screen.getByLabelText("Name");
    await user.clear(name);
    await user.type(name, " Robin ");
    await user.selectOptions(screen.getByLabelText("Type"), type);
    await user.click(screen.getByRole("button", { name: submit }));
    await waitFor(() => expect(server.writes()).toEqual([write]));
  });

  it("keeps a stored type outside the list as an option labelled with itself", async () => {
    const user = userEvent.setup();
    const server = serveList("owners", [{ ...SAM, type: "trust" }]);
    renderSettingsPage(<OwnersPage />);
    expect(await screen.findByText("trust - 3 items")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: /Sam/ }));
    expect(screen.getByLabelText("Type")).toHaveValue("trust");
    await user.type(screen.getByLabelText("Name"), "my");
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    await waitFor(() =>
      expect(server.writes()).toEqual([
        { method: "PATCH", path: "/owners/4", body: { properties: { name: "Sammy", type: "trust" } } },
      ]),
    );
  });

  it("a network failure on save shows the network's own message", async () => {
    const user = userEvent.setup();
    const server = serveList("owners", [SAM]);
    renderSettingsPage(<OwnersPage />);
    await user.click(await screen.findByRole("button", { name: /Sam/ }));
    await user.type(screen.getByLabelText("Name"), "!");
    server.failNext("network");
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    expect(await within(screen.getByRole("dialog")).findByText("Failed to fetch")).toBeInTheDocument();
  });
});

describe("assignees", () => {
  it("has no default buttons and names its type", async () => {
    serveList("assignees", [{ id: 2, name: "Kitchen", type: "room", items_count: 1 }]);
    renderSettingsPage(<AssigneesPage />);
    expect(await screen.findByText("Room - 1 item")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /default/i })).toBeNull();
  });
});

describe("sources", () => {
  it.each([
    ["only the type changed sends the update without a logo member", async (user: ReturnType<typeof userEvent.setup>) => {
      await user.selectOptions(screen.getByLabelText("Type"), "friend");
    }, [{ method: "PATCH", path: "/sources/9", body: { properties: { name: "bookshop", type: "friend" } } }]],
    ["removing the current logo sends logo null", async (user: ReturnType<typeof userEvent.setup>) => {
      await user.click(screen.getByRole("button", { name: "Remove current logo" }));
      expect(screen.getByText("Logo will be removed")).toBeInTheDocument();
    }, [{ method: "PATCH", path: "/sources/9", body: { properties: { name: "bookshop", type: "retail_store", logo: null } } }]],
    ["nothing changed closes without a request", async () => {}, []],
  ])("%s", async (_what, change, writes) => {
    const user = userEvent.setup();
    const server = serveList("sources", [SHOP]);
    renderSettingsPage(<SourcesPage />);
    await user.click(await screen.findByRole("button", { name: /bookshop/ }));
    expect(screen.getByText("Current logo")).toBeInTheDocument();
    await change(user);
    await user.click(screen.getByRole("button", { name: "Save changes" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(server.writes()).toEqual(writes);
  });

  it("a source without a logo shows its capital initial", async () => {
    serveList("sources", [{ ...SHOP, logo_url: null }]);
    renderSettingsPage(<SourcesPage />);
    expect(await screen.findByText("B")).toBeInTheDocument();
    expect(screen.getByText("Retail store - 1 acquisition")).toBeInTheDocument();
  });
});
