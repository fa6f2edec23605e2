import { describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MembersPage } from "../members-page";
import { MEMBER_DATABASE, failure, renderAdminPage, serve } from "@/test/admin-page-harness";
import { inviteFlash } from "./members-records";

const LIST = {
  members: [
    { id: 1, role: "owner", user: { name: "Ada Lovelace", email: "ada@example.test" } },
    { id: 2, role: "owner", user: { name: "Cleo Diaz", email: "cleo@example.test" } },
    { id: 3, role: "editor", user: { name: "", email: "ben@example.test" } },
  ],
  invitations: [
    { id: 9, email: "new@example.test", invited_by: null },
    { id: 10, email: "other@example.test", invited_by: { name: "Ada Lovelace" } },
  ],
};

describe("the members page", () => {
  it("shows a non-owner only the warning, sends nothing, and ignores Shift+N", async () => {
    const user = userEvent.setup();
    const { paths } = serve(() => Response.json(LIST));
    renderAdminPage(<MembersPage />, MEMBER_DATABASE);
    expect(screen.getByText("Owner access required")).toBeInTheDocument();
    expect(screen.getByText("Only database owners can manage members and pending invitations.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Invite member" })).toBeNull();
    await user.keyboard("{Shift>}N{/Shift}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(paths().filter((p) => p.includes("/databases/"))).toEqual([]);
  });

  it("lists members without a remove button on any owner, and the invitations with their inviter", async () => {
    serve(() => Response.json(LIST));
    renderAdminPage(<MembersPage />);
    const members = await screen.findByRole("list", { name: "Current access" });
    expect(within(members).getAllByRole("listitem")).toHaveLength(3);
    expect(within(members).getAllByRole("button").map((b) => b.getAttribute("aria-label"))).toEqual(["Remove ben@example.test"]);
    const invitations = screen.getByRole("list", { name: "Pending invitations" });
    expect(within(invitations).getByText("Invited by an owner")).toBeInTheDocument();
    expect(within(invitations).getByText("Invited by Ada Lovelace")).toBeInTheDocument();
  });

  it("confirms a removal with the address where the name is empty, closes at once and flashes the outcome", async () => {
    const user = userEvent.setup();
    let release: (() => void) | undefined;
    const { paths } = serve((method) =>
      method === "DELETE" ? new Promise<Response>((resolve) => (release = () => resolve(new Response(null, { status: 204 })))) : Response.json(LIST),
    );
    renderAdminPage(<MembersPage />);
    await user.click(await screen.findByRole("button", { name: "Remove ben@example.test" }));
    const dialog = screen.getByRole("alertdialog");
    expect(within(dialog).getByText("Remove ben@example.test?")).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Remove member" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    release!();
    expect(await screen.findByText("Removed member")).toBeInTheDocument();
    await waitFor(() => expect(paths().filter((p) => p === "GET /databases/3/members")).toHaveLength(2));
    expect(paths()).toContain("DELETE /memberships/3");
  });

  it.each([
    ["a refused removal", "Remove ben@example.test", "Remove member", "Couldn't remove member"],
    ["a refused cancellation", "Cancel invitation for new@example.test", "Cancel invitation", "Couldn't cancel invitation"],
  ])("%s flashes the service's sentence", async (_what, button, confirm, title) => {
    const user = userEvent.setup();
    serve((method) =>
      method === "DELETE" ? failure(422, "validation_failed", { message: "No", details: ["Not today."] }) : Response.json(LIST),
    );
    renderAdminPage(<MembersPage />);
    await user.click(await screen.findByRole("button", { name: button }));
    await user.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: confirm }));
    expect(await screen.findByText(title)).toBeInTheDocument();
    expect(screen.getByText("Not today.")).toBeInTheDocument();
  });

  it("invites the trimmed address and keeps the drawer open with the service's sentence on a refusal", async () => {
    const user = userEvent.setup();
    const { requests } = serve((method) =>
      method === "POST"
        ? failure(422, "validation_failed", { message: "x", details: ["ben@example.test is already a member of this database."] })
        : Response.json(LIST),
    );
    renderAdminPage(<MembersPage />);
    await screen.findByRole("list", { name: "Current access" });
    await user.keyboard("{Shift>}N{/Shift}");
    const field = await screen.findByLabelText("Email address");
    const send = screen.getByRole("button", { name: "Send invite" });
    await user.type(field, "   ");
    expect(send).toBeDisabled();
    await user.type(field, "ben@example.test  ");
    await user.click(send);
    expect(await screen.findByText("ben@example.test is already a member of this database.")).toBeInTheDocument();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(JSON.parse(requests.find((r) => r.method === "POST")!.body!)).toEqual({ properties: { email: "ben@example.test" } });
  });
});

describe("inviteFlash", () => {
  it.each([
    [{ status: "member_added", member: { user: { email: "cleo@example.test" } } }, "Added member", "cleo@example.test"],
    [{ status: "member_added" }, "Added member", "typed@example.test"],
    [{ status: "member_added", member: { user: { email: "" } } }, "Added member", "typed@example.test"],
    [{ status: "invitation_created", invitation: { email: "new@example.test" } }, "Invitation sent", "new@example.test"],
    [{ status: "invitation_created", invitation: null }, "Invitation sent", "typed@example.test"],
    [{ status: "something_else" }, "Invitation sent", "typed@example.test"],
  ])("%j → %s / %s", (answer, title, description) => {
    expect(inviteFlash(answer, "typed@example.test")).toEqual({ title, description });
  });
});
