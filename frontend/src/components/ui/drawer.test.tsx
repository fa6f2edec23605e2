import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { Drawer, getScrollRoot, resetScrollLock, setScrollRoot } from "./drawer";

const FAKED = ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] as const;

beforeEach(() => {
  vi.useFakeTimers({ toFake: [...FAKED] });
  resetScrollLock();
  setScrollRoot(null);
});
afterEach(() => {
  vi.useRealTimers();
});

const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const drawerNamed = (name: string) => screen.queryByRole("dialog", { name });

function Controlled({ open, title = "Edit item", onOpenChange = () => {} }: { open: boolean; title?: string; onOpenChange?: (open: boolean) => void }) {
  return (
    <Drawer open={open} onOpenChange={onOpenChange} title={title}>
      body
    </Drawer>
  );
}

describe("Drawer timing", () => {
  it("slides in two frames after opening and unmounts 180 ms after closing, not before", () => {
    const view = render(<Controlled open />);
    const wrapper = drawerNamed("Edit item")!;
    expect(wrapper).toHaveAttribute("data-state", "closed");
    advance(40);
    expect(wrapper).toHaveAttribute("data-state", "open");
    advance(60);
    view.rerender(<Controlled open={false} />);
    expect(drawerNamed("Edit item")).toHaveAttribute("data-state", "closed");
    advance(179);
    expect(drawerNamed("Edit item")).toBeInTheDocument();
    advance(1);
    expect(drawerNamed("Edit item")).not.toBeInTheDocument();
  });

  it("slides in again without unmounting when reopened during the close", () => {
    const view = render(<Controlled open />);
    advance(40);
    const wrapper = drawerNamed("Edit item");
    view.rerender(<Controlled open={false} />);
    advance(100);
    view.rerender(<Controlled open />);
    advance(200);
    expect(drawerNamed("Edit item")).toBe(wrapper);
    expect(wrapper).toHaveAttribute("data-state", "open");
  });

  it("renders nothing while closed, and asks to close from the backdrop and the close button", () => {
    const onOpenChange = vi.fn();
    const view = render(<Controlled open={false} onOpenChange={onOpenChange} />);
    expect(document.body.querySelector("[data-slot=drawer]")).toBeNull();
    view.rerender(<Controlled open onOpenChange={onOpenChange} />);
    fireEvent.click(screen.getByRole("button", { name: "Close drawer" }));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onOpenChange.mock.calls).toStrictEqual([[false], [false]]);
  });

  it("focuses the panel on opening and gives the focus back on closing", () => {
    function Page() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>New</button>
          <Controlled open={open} onOpenChange={setOpen} />
        </>
      );
    }
    render(<Page />);
    const opener = screen.getByRole("button", { name: "New" });
    opener.focus();
    fireEvent.click(opener);
    expect(document.activeElement).toHaveAttribute("data-slot", "drawer-panel");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(document.activeElement).toBe(opener);
  });
});

function TwoDrawers() {
  const [first, setFirst] = useState(true);
  const [second, setSecond] = useState(true);
  return (
    <>
      <Drawer open={first} onOpenChange={setFirst} title="First">
        one
      </Drawer>
      <Drawer open={second} onOpenChange={setSecond} title="Second">
        two
      </Drawer>
    </>
  );
}

describe("Escape stack", () => {
  it("closes only the newest drawer, then the older, then lets Escape reach the page", () => {
    const page = vi.fn();
    document.addEventListener("keydown", page);
    render(<TwoDrawers />);
    advance(40);
    const escape = () => fireEvent.keyDown(document.body, { key: "Escape" });
    escape();
    advance(200);
    expect(drawerNamed("Second")).not.toBeInTheDocument();
    expect(drawerNamed("First")).toBeInTheDocument();
    escape();
    advance(200);
    expect(drawerNamed("First")).not.toBeInTheDocument();
    expect(page).not.toHaveBeenCalled();
    escape();
    expect(page).toHaveBeenCalledTimes(1);
    expect((page.mock.calls[0]![0] as KeyboardEvent).defaultPrevented).toBe(false);
    document.removeEventListener("keydown", page);
  });
});

describe("scroll lock", () => {
  function Pair({ first, second }: { first: boolean; second: boolean }) {
    return (
      <>
        <Controlled open={first} title="First" />
        <Controlled open={second} title="Second" />
      </>
    );
  }

  it("hides the scroll root's overflow from the first open until the last drawer is gone", () => {
    const main = document.createElement("main");
    document.body.append(main);
    setScrollRoot(main);
    expect(getScrollRoot()).toBe(main);
    const view = render(<Pair first={false} second={false} />);
    view.rerender(<Pair first second={false} />);
    expect(main.style.overflow).toBe("hidden");
    view.rerender(<Pair first second />);
    view.rerender(<Pair first={false} second />);
    advance(200);
    expect(main.style.overflow).toBe("hidden");
    view.rerender(<Pair first={false} second={false} />);
    advance(179);
    expect(main.style.overflow).toBe("hidden");
    advance(1);
    expect(main.style.overflow).toBe("");
    main.remove();
  });

  it("leaves the next page scrollable after a page was left with its drawer open", () => {
    const view = render(<Controlled open />);
    expect(getScrollRoot().style.overflow).toBe("hidden");
    resetScrollLock();
    view.unmount();
    expect(getScrollRoot().style.overflow).toBe("");
    const next = render(<Controlled open />);
    next.unmount();
    expect(getScrollRoot().style.overflow).toBe("");
  });
});
