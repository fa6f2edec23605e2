import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it, vi } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { createQueryClient } from "@/app/query-client";
import { byId, useGuardedMutation, useGuardedRowMutation } from "./use-guarded-mutation";

function deferred() {
  let settle: { resolve: (value: string) => void; reject: (error: Error) => void } = { resolve: () => {}, reject: () => {} };
  const promise = new Promise<string>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

function setUp() {
  const runs: ReturnType<typeof deferred>[] = [];
  const write = vi.fn(() => {
    const run = deferred();
    runs.push(run);
    return run.promise;
  });
  const client = createQueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  const hook = renderHook(() => useGuardedMutation({ mutationFn: write }), { wrapper });
  return { runs, write, hook };
}

describe("useGuardedMutation", () => {
  it.each([
    ["succeeded", (run: ReturnType<typeof deferred>) => run.resolve("saved")],
    ["failed", (run: ReturnType<typeof deferred>) => run.reject(new Error("refused"))],
  ])("starts one write for two gestures in the same task, and the next one once the first has %s", async (_name, settle) => {
    const { runs, write, hook } = setUp();
    await act(async () => {
      hook.result.current.mutate();
      hook.result.current.mutate();
    });
    expect(write).toHaveBeenCalledTimes(1);
    // Still pending: a later gesture starts nothing either.
    await act(async () => hook.result.current.mutate());
    expect(write).toHaveBeenCalledTimes(1);
    await act(async () => settle(runs[0]!));
    await waitFor(() => expect(hook.result.current.isPending).toBe(false));
    await act(async () => hook.result.current.mutate());
    expect(write).toHaveBeenCalledTimes(2);
  });

  it("hands out no unguarded start", () => {
    const { hook } = setUp();
    expect("mutateAsync" in hook.result.current).toBe(false);
  });

  it("guards each record by itself: a write on one never holds back a gesture on another", async () => {
    const runs = new Map<number, ReturnType<typeof deferred>[]>();
    const write = vi.fn((record: { id: number }) => {
      const run = deferred();
      runs.set(record.id, [...(runs.get(record.id) ?? []), run]);
      return run.promise;
    });
    const settled = vi.fn();
    const client = createQueryClient();
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
    const hook = renderHook(() => useGuardedRowMutation({ mutationFn: write, onSettled: (_d, _e, record) => settled(record.id) }, byId), { wrapper });
    await act(async () => {
      hook.result.current.mutate({ id: 1 });
      hook.result.current.mutate({ id: 1 });
      hook.result.current.mutate({ id: 2 });
    });
    expect(write.mock.calls.map(([record]) => record.id)).toEqual([1, 2]);
    expect([...hook.result.current.running]).toEqual([1, 2]);
    // The first record's write settles after the second one started: its own callbacks still run.
    await act(async () => runs.get(1)![0]!.reject(new Error("refused")));
    await waitFor(() => expect([...hook.result.current.running]).toEqual([2]));
    expect(settled).toHaveBeenCalledWith(1);
    await act(async () => {
      hook.result.current.mutate({ id: 1 });
      hook.result.current.mutate({ id: 2 });
    });
    expect(write.mock.calls.map(([record]) => record.id)).toEqual([1, 2, 1]);
    await act(async () => {
      runs.get(2)![0]!.resolve("done");
      runs.get(1)![1]!.resolve("done");
    });
    await waitFor(() => expect(hook.result.current.running.size).toBe(0));
    expect(settled.mock.calls.map(([id]) => id)).toEqual([1, 2, 1]);
  });

  it("is the only way the web UI starts a write of the query library", () => {
    const root = join(__dirname, "..");
    const sources = (dir: string): string[] =>
      readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
        entry.isDirectory() ? sources(join(dir, entry.name)) : /\.tsx?$/.test(entry.name) && !/\.test\./.test(entry.name) ? [join(dir, entry.name)] : [],
      );
    const unguarded = sources(root)
      .filter((file) => !file.endsWith("use-guarded-mutation.ts") && /\buseMutation\b/.test(readFileSync(file, "utf8")))
      .map((file) => relative(root, file));
    expect(unguarded).toEqual([]);
  });
});
