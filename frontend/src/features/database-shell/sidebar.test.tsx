import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { Sidebar } from "./sidebar";
import { HOVER_DELAY_MS } from "./use-sidebar-state";

function openSidebar() {
  render(
    <MemoryRouter initialEntries={["/databases/4/items"]}>
      <Sidebar databaseId={4} />
    </MemoryRouter>,
  );
  const sidebar = document.querySelector<HTMLElement>("[data-slot=sidebar]")!;
  return { sidebar, state: () => sidebar.getAttribute("data-state") };
}

const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("sidebar", () => {
  it("expands when the pointer has rested on it for 700 ms, not before, and collapses when it leaves", () => {
    const { sidebar, state } = openSidebar();
    fireEvent.pointerEnter(sidebar);
    wait(HOVER_DELAY_MS - 1);
    expect(state()).toBe("collapsed");
    wait(1);
    expect(state()).toBe("expanded");
    fireEvent.pointerLeave(sidebar);
    expect(state()).toBe("collapsed");
  });

  it("starts the delay anew when the pointer leaves and comes back before it ends", () => {
    const { sidebar, state } = openSidebar();
    fireEvent.pointerEnter(sidebar);
    wait(600);
    fireEvent.pointerLeave(sidebar);
    fireEvent.pointerEnter(sidebar);
    wait(600);
    expect(state()).toBe("collapsed");
    wait(100);
    expect(state()).toBe("expanded");
  });

  it("snaps shut on a click without animation, and stays shut until the pointer has left and rested again", () => {
    const { sidebar, state } = openSidebar();
    fireEvent.pointerEnter(sidebar);
    wait(HOVER_DELAY_MS);
    fireEvent.click(screen.getByRole("link", { name: "Items" }));
    expect(state()).toBe("collapsed");
    expect(sidebar).toHaveClass("transition-none");
    wait(50);
    expect(sidebar).not.toHaveClass("transition-none");
    wait(5 * HOVER_DELAY_MS);
    expect(state()).toBe("collapsed");
    fireEvent.pointerLeave(sidebar);
    fireEvent.pointerEnter(sidebar);
    wait(HOVER_DELAY_MS);
    expect(state()).toBe("expanded");
  });

  it("a click during the delay cancels it", () => {
    const { sidebar, state } = openSidebar();
    fireEvent.pointerEnter(sidebar);
    wait(500);
    fireEvent.click(screen.getByRole("link", { name: "Go to dashboard" }));
    wait(HOVER_DELAY_MS);
    expect(state()).toBe("collapsed");
  });

  it("marks the active entry and lists the settings pages under Settings", () => {
    openSidebar();
    expect(screen.getByRole("link", { name: "Items" })).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("link", { name: "Dashboard" })).not.toHaveAttribute("aria-current");
    expect(screen.getByRole("link", { name: "Identifier Types" })).toHaveAttribute("href", "/databases/4/settings/identifier-types");
  });
});
