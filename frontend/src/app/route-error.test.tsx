import { describe, expect, it, vi } from "vitest";
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useQuery } from "@tanstack/react-query";
import { renderRoutes } from "@/test/render-app";
import { RouteErrorState } from "./route-error";

describe("RouteErrorState", () => {
  it("stands in for a page that fails to render, and Try again loads its answer anew", async () => {
    const answers = [{}, { items: ["Lamp"] }];
    const load = vi.fn(async () => answers.shift() as { items?: string[] });
    function Page() {
      const { data } = useQuery({ queryKey: ["items", "search", 3], queryFn: load });
      return data ? <p>{data.items!.join(", ")}</p> : <p>loading</p>;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    const app = renderRoutes([{ path: "/databases/3/items", element: <Page />, errorElement: <RouteErrorState /> }], "/databases/3/items");
    expect(await screen.findByText("Couldn't show this page")).toBeInTheDocument();
    expect(screen.getByText("Something went wrong while showing this page.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText("Lamp")).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
    expect(app.here()).toBe("/databases/3/items");
    vi.mocked(console.error).mockRestore();
  });
});
