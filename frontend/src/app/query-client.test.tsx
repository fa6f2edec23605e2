import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import { QueryClientProvider, useQuery } from "@tanstack/react-query";
import { createQueryClient } from "./query-client";

function Items({ load, id }: { load: () => Promise<string>; id: string }) {
  const query = useQuery({ queryKey: ["items", "search", 3, { q: "lamp" }], queryFn: load });
  return <p data-testid={id}>{query.isError ? "failed" : (query.data ?? "loading")}</p>;
}

describe("query cache policy", () => {
  it("serves a fresh entry to the next screen without a request, and refetches on prefix invalidation", async () => {
    const client = createQueryClient();
    const load = vi.fn(async () => `answer ${load.mock.calls.length}`);
    const first = render(<QueryClientProvider client={client}><Items load={load} id="first" /></QueryClientProvider>);
    await screen.findByText("answer 1");
    first.unmount();
    render(
      <QueryClientProvider client={client}>
        <Items load={load} id="a" />
        <Items load={load} id="b" />
      </QueryClientProvider>,
    );
    expect(screen.getByTestId("a")).toHaveTextContent("answer 1");
    expect(load).toHaveBeenCalledTimes(1);
    await client.invalidateQueries({ queryKey: ["items"] });
    await waitFor(() => expect(screen.getByTestId("b")).toHaveTextContent("answer 2"));
  });

  it("does not retry a failed query by itself", async () => {
    const load = vi.fn(() => Promise.reject(new Error("down")));
    render(<QueryClientProvider client={createQueryClient()}><Items load={load} id="x" /></QueryClientProvider>);
    await screen.findByText("failed");
    expect(load).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["failed first load (a prefetch)", false],
    ["failed reload of cached data", true],
  ])("mounts a screen on a %s without asking again, and loads again once invalidated", async (_name, hadData) => {
    const client = createQueryClient();
    const key = ["items", "search", 3, { q: "lamp" }];
    if (hadData) {
      client.setQueryData(key, "old answer");
      await client.invalidateQueries({ queryKey: key });
    }
    await client.prefetchQuery({ queryKey: key, queryFn: () => Promise.reject(new Error("down")) });
    expect(client.getQueryState(key)?.status).toBe("error");
    const load = vi.fn(async () => "answer");
    render(<QueryClientProvider client={client}><Items load={load} id="x" /></QueryClientProvider>);
    await screen.findByText("failed");
    expect(load).not.toHaveBeenCalled();
    await client.invalidateQueries({ queryKey: ["items"] });
    await screen.findByText("answer");
    expect(load).toHaveBeenCalledTimes(1);
  });
});
