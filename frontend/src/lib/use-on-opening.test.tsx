import { Suspense, use, useLayoutEffect } from "react";
import { act, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useOnOpening } from "./use-on-opening";

// A Suspense boundary that waits for a sibling hides the opened part and shows it again; React runs
// its layout effects again when it shows it.
function setup(useReset: (open: boolean, reset: () => void) => void) {
  const reset = vi.fn();
  let release!: () => void;
  const gate = new Promise<void>((resolve) => (release = resolve));
  function Opened({ open }: { open: boolean }) {
    useReset(open, reset);
    return <p>opened part</p>;
  }
  function Waiting({ wait }: { wait: boolean }) {
    if (wait) use(gate);
    return null;
  }
  const tree = (open: boolean, wait: boolean) => (
    <Suspense fallback={<p>waiting</p>}>
      <Opened open={open} />
      <Waiting wait={wait} />
    </Suspense>
  );
  const view = render(tree(false, false));
  return {
    reset,
    async run() {
      view.rerender(tree(true, false));
      view.rerender(tree(true, true));
      expect(screen.getByText("waiting")).toBeInTheDocument();
      await act(async () => {
        release();
        await gate;
      });
      view.rerender(tree(true, false));
      await waitFor(() => expect(screen.getByText("opened part")).toBeVisible());
      view.rerender(tree(false, false));
      view.rerender(tree(true, false));
    },
  };
}

describe("useOnOpening", () => {
  it("runs on each opening, and not when the part is hidden and shown again", async () => {
    const { reset, run } = setup(useOnOpening);
    await run();
    expect(reset).toHaveBeenCalledTimes(2);
  });

  it("is needed: a layout effect on the open flag runs again when the part is shown again", async () => {
    const { reset, run } = setup((open, action) =>
      useLayoutEffect(() => {
        if (open) action();
        // The plain effect on the open flag that the hook replaces, as pages wrote it.
        // eslint-disable-next-line react-hooks/exhaustive-deps
      }, [open]),
    );
    await run();
    expect(reset).toHaveBeenCalledTimes(3);
  });
});
