import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { bookCategory, testDatabase } from "@/test/item-fixtures";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { renderAt } from "@/test/render-app";
import { AddItemDrawer } from "./add-item-drawer";

const match = {
  name: "Signals and Noise",
  provider: "open_library",
  properties: [{ key: "author", value: "Mara Quill" }],
  identifiers: [{ type_name: "ISBN", value: "9780306406157" }],
  image: null,
};

function answer(request: RecordedRequest): Response {
  const path = new URL(request.url).pathname;
  if (path.endsWith("/categories")) return Response.json({ categories: [bookCategory] });
  if (path.endsWith("/lookups")) return Response.json({ match });
  if (path.endsWith("/tags")) return Response.json({ tags: [] });
  if (path.endsWith("/field_values")) return Response.json({ values_by_field: {} });
  return Response.json({});
}

afterEach(() => vi.unstubAllGlobals());

describe("AddItemDrawer", () => {
  it("looks a scanned code up exactly once, strict mode included", async () => {
    const { requests } = recordFetch(answer);
    renderAt("/databases/4", "/databases/:id", <AddItemDrawer database={testDatabase} open onOpenChange={() => {}} />);
    const search = await screen.findByLabelText("Search categories");
    await userEvent.type(search, "978-0-306-40615-7");
    expect(await screen.findByText("Detected Book")).toBeInTheDocument();
    await userEvent.keyboard("{Enter}");
    expect(await screen.findByText("Filled from open library.")).toBeInTheDocument();
    expect(screen.getByLabelText("Search or title")).toHaveValue("Signals and Noise");
    const lookups = requests.filter((r) => r.url.endsWith("/lookups"));
    expect(lookups.map((r) => JSON.parse(r.body!))).toEqual([{ properties: { term: "9780306406157", category: "book" } }]);
  });
});
