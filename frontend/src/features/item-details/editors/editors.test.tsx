import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { resetOriginStoreForTests } from "@/api/origin";
import type { Item } from "@/api/records";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { renderRoutes } from "@/test/render-app";
import { ItemDetailsPage } from "../item-details-page";
import { bookCategory, shellRoutes, testItem } from "@/test/item-fixtures";

const API = `${__DEFAULT_BACKEND_ORIGIN__}/api/v1`;
beforeEach(() => resetOriginStoreForTests());
afterEach(() => vi.unstubAllGlobals());

const writes = (requests: RecordedRequest[]) =>
  requests.filter((r) => r.method !== "GET").map((r) => `${r.method} ${r.url.replace(API, "")}`);

function renderItem(item: Item, answer: (request: RecordedRequest) => Response | null = () => null) {
  const recorded = recordFetch((request) => {
    const forced = answer(request);
    if (forced) return forced;
    if (request.url === `${API}/items/${item.id}`) return Response.json({ item });
    if (request.url.endsWith("/warranty_types")) return Response.json({ warranty_types: [{ id: 7, name: "Manufacturer" }] });
    return Response.json({});
  });
  return { ...renderRoutes(shellRoutes(<ItemDetailsPage />), `/databases/4/items/${item.id}`), ...recorded };
}

/** The editor drawer of that name once it has opened: its form is filled on the commit that opens it. */
async function openedEditor(name: string) {
  const drawer = await screen.findByRole("dialog", { name });
  await waitFor(() => expect(drawer).toHaveAttribute("data-state", "open"));
  return drawer;
}

const warrantyItem = testItem({
  category: { ...bookCategory, warranty_applicable: true },
  warranties: [
    { id: 40, warranty_type: { id: 7, name: "Manufacturer" }, expires_on: "2030-01-31", cost: "10", notes: null },
    { id: 41, warranty_type: { id: 7, name: "Manufacturer" }, expires_on: "2031-01-31", cost: null, notes: null },
  ],
});

describe("the warranties editor", () => {
  it("retries only the request that failed", async () => {
    let failures = 1;
    const { requests } = renderItem(warrantyItem, (request) => {
      if (request.method === "PATCH" && failures > 0) {
        failures -= 1;
        return Response.json({ error: { code: "boom", detail: { message: "Service down." } } }, { status: 500 });
      }
      return null;
    });
    await userEvent.click(await screen.findByRole("button", { name: "Edit warranties" }));
    const drawer = await openedEditor("Edit warranties");
    expect(within(drawer).getByText("2 warranties.")).toBeInTheDocument();
    await userEvent.click(within(drawer).getAllByRole("button", { name: "Remove warranty" })[1]!);
    expect(within(drawer).getByText("1 warranty.")).toBeInTheDocument();
    const cost = within(drawer).getByRole("spinbutton", { name: "Cost" });
    await userEvent.clear(cost);
    await userEvent.click(within(drawer).getByRole("button", { name: "Save changes" }));
    expect(await within(drawer).findByText("Service down.")).toBeInTheDocument();
    expect(writes(requests).sort()).toEqual(["DELETE /warranties/41", "PATCH /warranties/40"]);
    expect(JSON.parse(requests.find((r) => r.method === "PATCH")!.body!)).toEqual({
      properties: { warranty_type: { id: 7 }, expires_on: "2030-01-31", cost: null, notes: null },
    });

    await userEvent.click(within(drawer).getByRole("button", { name: "Save changes" }));
    await screen.findByText("Updated warranties");
    expect(writes(requests).sort()).toEqual(["DELETE /warranties/41", "PATCH /warranties/40", "PATCH /warranties/40"]);
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Edit warranties" })).toBeNull());
  });
});

describe("the details editor", () => {
  it("keeps the Tags field's own placeholder while the tag list loads", async () => {
    const item = testItem({});
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    recordFetch(async (request) => {
      if (request.url === `${API}/items/${item.id}`) return Response.json({ item });
      if (request.url.endsWith("/tags")) {
        await held;
        return Response.json({ tags: [] });
      }
      return Response.json({});
    });
    renderRoutes(shellRoutes(<ItemDetailsPage />), `/databases/4/items/${item.id}`);
    await userEvent.click(await screen.findByRole("button", { name: "Edit details" }));
    const drawer = await openedEditor("Edit details");
    const tags = within(drawer).getByRole("combobox", { name: "Tags" });
    expect(tags).toHaveAttribute("placeholder", "Search or add tags");
    release();
  });
});

describe("the tracking editor", () => {
  it("sends all five references, and a late success does not close an editor opened meanwhile", async () => {
    let release: () => void = () => {};
    const { requests } = renderItem(testItem({ status: { id: 3, name: "Active" } }));
    // Hold the save until another editor is open.
    const gate = new Promise<void>((resolve) => (release = resolve));
    const fetchStub = globalThis.fetch as unknown as ReturnType<typeof vi.fn>;
    const original = fetchStub.getMockImplementation() as (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
    fetchStub.mockImplementation(async (input: RequestInfo | URL, init?: RequestInit) => {
      if (init?.method === "PATCH") await gate;
      return original(input, init);
    });

    await screen.findByRole("heading", { level: 1 });
    await userEvent.keyboard("t");
    const tracking = await openedEditor("Edit tracking");
    await userEvent.click(within(tracking).getByRole("button", { name: "Save changes" }));
    await userEvent.click(within(tracking).getByRole("button", { name: "Close" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Edit tracking" })).toBeNull());
    await userEvent.keyboard("d");
    await screen.findByRole("dialog", { name: "Edit details" });
    release();
    await screen.findByText("Updated item tracking");
    expect(screen.getByRole("dialog", { name: "Edit details" })).toBeInTheDocument();
    expect(JSON.parse(requests.find((r) => r.method === "PATCH")!.body!)).toEqual({
      properties: { status: { id: 3 }, condition: null, location: null, owner: null, assignee: null },
    });
  });
});
