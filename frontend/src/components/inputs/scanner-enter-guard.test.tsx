import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { createScannerEnterGuard, useScannerEnterGuard } from "./scanner-enter-guard";

type Press = [key: string, at: number];

function run(presses: Press[], options = {}) {
  let clock = 0;
  const guard = createScannerEnterGuard(options, () => clock);
  return presses.map(([key, at]) => {
    clock = at;
    const event = { key, preventDefault: vi.fn(), stopPropagation: vi.fn() };
    guard(event);
    return event.preventDefault.mock.calls.length > 0;
  });
}

describe("scanner Enter guard", () => {
  it.each<[string, Press[], boolean]>([
    ["three keys within 50 ms, Enter within 30 ms: swallowed", [["1", 0], ["2", 20], ["3", 50], ["Enter", 80]], true],
    ["the same Enter 40 ms after the last key passes", [["1", 0], ["2", 20], ["3", 50], ["Enter", 90]], false],
    ["two fast keys and Enter pass", [["1", 0], ["2", 10], ["Enter", 20]], false],
    ["three keys spread over 51 ms pass", [["1", 0], ["2", 25], ["3", 51], ["Enter", 60]], false],
    ["only the last three keys count", [["a", 0], ["1", 300], ["2", 310], ["3", 320], ["Enter", 330]], true],
    ["keys that are not one character are not recorded", [["1", 0], ["Shift", 5], ["2", 10], ["Enter", 15]], false],
  ])("%s", (_name, presses, swallowed) => {
    expect(run(presses).at(-1)).toBe(swallowed);
  });

  it("forgets the burst once it has swallowed its Enter", () => {
    expect(run([["1", 0], ["2", 10], ["3", 20], ["Enter", 30], ["Enter", 35]])).toEqual([false, false, false, true, false]);
  });

  it("takes its options over the defaults", () => {
    expect(run([["1", 0], ["2", 10], ["Enter", 20]], { minBurstKeys: 2 }).at(-1)).toBe(true);
  });

  it("as a field's key handler, keeps the swallowed Enter from the page's listeners", () => {
    let now = 1000;
    vi.spyOn(performance, "now").mockImplementation(() => now);
    const onSubmit = vi.fn((event: Event) => event.preventDefault());
    function Field() {
      const guard = useScannerEnterGuard();
      return (
        <form onSubmit={(event) => onSubmit(event.nativeEvent)}>
          <input aria-label="Code" onKeyDown={guard} />
        </form>
      );
    }
    render(<Field />);
    const field = screen.getByLabelText("Code");
    const onKeyDown = vi.fn();
    document.addEventListener("keydown", onKeyDown);
    for (const key of ["4", "0", "1"]) {
      fireEvent.keyDown(field, { key });
      now += 10;
    }
    expect(fireEvent.keyDown(field, { key: "Enter" })).toBe(false);
    expect(onKeyDown).toHaveBeenCalledTimes(3);
    now += 500;
    expect(fireEvent.keyDown(field, { key: "Enter" })).toBe(true);
    expect(onKeyDown).toHaveBeenCalledTimes(4);
    document.removeEventListener("keydown", onKeyDown);
  });
});
