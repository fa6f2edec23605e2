// Pages where one kind of write serves many rows, in Chromium against the local service: while the
// write of one row is held in the browser, a confirmed gesture on another row sends its own request at
// once, and the held answer, arriving later, lands on its own row only.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Request } from "playwright-core";
import { flashShown } from "./flash";
import { holdNext } from "./held-request";
import { startOnAdaHome } from "./settings-page";
import type { SignedInSite } from "./signed-in-site";

let site: SignedInSite;
let page: Page;
let home: string;
let db: number;
const requests: Request[] = [];

const sent = (method: string, path: string) =>
  requests.filter((request) => request.method() === method && new URL(request.url()).pathname === path).length;

async function api(path: string, method = "GET", body?: unknown): Promise<any> {
  return page.evaluate(
    async ({ url, method, body }) => {
      const init: RequestInit = { method, credentials: "include", headers: { Accept: "application/json", "Content-Type": "application/json" } };
      if (body !== undefined) init.body = JSON.stringify(body);
      const response = await fetch(url, init);
      if (response.status >= 300) throw new Error(`${method} ${url}: ${response.status}`);
      return response.status === 204 ? null : response.json();
    },
    { url: `${site.api}/api/v1${path}`, method, body },
  );
}

/** Opens the confirmation of a row's button and confirms it. */
async function confirmRow(rowButton: string, confirmLabel: string) {
  await page.getByRole("button", { name: rowButton }).click();
  const dialog = page.getByRole("alertdialog");
  await dialog.getByRole("button", { name: confirmLabel }).click();
  await dialog.waitFor({ state: "detached" });
}

beforeAll(async () => {
  ({ site, page, home } = await startOnAdaHome());
  db = Number(home.split("/").at(-1));
  page.on("request", (request) => requests.push(request));
});

afterAll(async () => {
  await site?.close();
});

describe("a write under way on one row", () => {
  it("does not hold back the removal of another member", async () => {
    await api(`/databases/${db}/invitations`, "POST", { properties: { email: "cleo@example.test" } });
    const { members } = await api(`/databases/${db}/members`);
    const idOf = (email: string) => members.find((m: { user: { email: string } }) => m.user.email === email).id as number;
    const [ben, cleo] = [idOf("ben@example.test"), idOf("cleo@example.test")];
    await page.goto(`${home}/settings/members`);
    const access = page.getByRole("list", { name: "Current access" });
    await access.getByText("Cleo Diaz").waitFor();

    const held = await holdNext(page, "DELETE", `/api/v1/memberships/${ben}`);
    await confirmRow("Remove ben@example.test", "Remove member");
    await held.arrived;
    await confirmRow("Remove cleo@example.test", "Remove member");
    await flashShown(page, ["Removed member", "cleo@example.test"]);
    expect(sent("DELETE", `/api/v1/memberships/${cleo}`)).toBe(1);
    await access.getByText("Cleo Diaz").waitFor({ state: "detached" });
    // Ben's removal is still under way, and shows so on his row alone.
    expect(await page.getByRole("button", { name: "Remove ben@example.test" }).getAttribute("data-loading")).toBe("");

    await held.release();
    await flashShown(page, ["Removed member", "ben@example.test"]);
    await access.getByText("Ben Okafor").waitFor({ state: "detached" });
    expect(sent("DELETE", `/api/v1/memberships/${ben}`)).toBe(1);
  });

  it("does not hold back the cancellation of another invitation", async () => {
    const first = await api(`/databases/${db}/invitations`, "POST", { properties: { email: "first@example.test" } });
    const second = await api(`/databases/${db}/invitations`, "POST", { properties: { email: "second@example.test" } });
    await page.reload();
    const pending = page.getByRole("list", { name: "Pending invitations" });
    await pending.getByText("second@example.test").waitFor();

    const held = await holdNext(page, "DELETE", `/api/v1/database_invitations/${first.invitation.id}`);
    await confirmRow("Cancel invitation for first@example.test", "Cancel invitation");
    await held.arrived;
    await confirmRow("Cancel invitation for second@example.test", "Cancel invitation");
    await flashShown(page, ["Cancelled invitation", "second@example.test"]);
    expect(sent("DELETE", `/api/v1/database_invitations/${second.invitation.id}`)).toBe(1);
    await pending.getByText("second@example.test").waitFor({ state: "detached" });

    await held.release();
    await flashShown(page, ["Cancelled invitation", "first@example.test"]);
    await page.getByText("No pending invitations.").waitFor();
  });

  it("does not hold back the deletion of another saved view, nor undo the view chosen since", async () => {
    const definition = { text: "", filters: [], sort: "created_at_desc" };
    const ids: Record<string, number> = {};
    for (const name of ["Alpha", "Beta", "Gamma"]) {
      ids[name] = (await api(`/databases/${db}/item_filters`, "POST", { properties: { name, definition } })).item_filter.id;
    }
    await page.goto(`${home}/items`);
    const choose = async (from: string, to: string) => {
      await page.getByRole("button", { name: from, exact: true }).click();
      await page.getByRole("menuitem", { name: to, exact: true }).click();
      await page.getByRole("button", { name: to, exact: true }).waitFor();
    };
    const deleteChosen = async (name: string) => {
      await page.getByRole("button", { name, exact: true }).click();
      await page.getByRole("menuitem", { name: `Delete “${name}”` }).click();
      const confirm = page.getByRole("alertdialog", { name: "Delete this item filter?" });
      await confirm.getByRole("button", { name: "Delete filter" }).click();
      await confirm.waitFor({ state: "detached" });
    };

    await choose("All items", "Alpha");
    const held = await holdNext(page, "DELETE", `/api/v1/item_filters/${ids.Alpha}`);
    await deleteChosen("Alpha");
    await held.arrived;
    await choose("Alpha", "Beta");
    await deleteChosen("Beta");
    await flashShown(page, ["Deleted filter"]);
    expect(sent("DELETE", `/api/v1/item_filters/${ids.Beta}`)).toBe(1);
    await page.getByRole("button", { name: "All items", exact: true }).waitFor();

    await choose("All items", "Gamma");
    await held.release();
    await flashShown(page, ["Deleted filter"]);
    const { item_filters: left } = await api(`/databases/${db}/item_filters`);
    expect(left.map((view: { name: string }) => view.name)).toEqual(["Gamma"]);
    // Alpha's answer came after Gamma was chosen (its flash is drawn with what it changed): Gamma stays.
    expect(await page.getByRole("button", { name: "Gamma", exact: true }).count()).toBe(1);
  });
});
