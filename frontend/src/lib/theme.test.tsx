import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { fakeColorScheme } from "@/test/match-media";
import { applyThemeMode, readThemeMode, setThemeMode, startThemeSync, THEME_STORAGE_KEY, useTheme } from "./theme";

const isDark = () => document.documentElement.classList.contains("dark");

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
});
afterEach(() => vi.unstubAllGlobals());

describe("theme store", () => {
  it.each([
    [null, "system"],
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["Dark", "system"],
    ["", "system"],
  ])("reads a stored %j as %s", (stored, mode) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readThemeMode()).toBe(mode);
  });

  it("reads system when storage throws, and setting a mode then still applies it", () => {
    fakeColorScheme(false);
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(readThemeMode()).toBe("system");
    setThemeMode("dark");
    expect(isDark()).toBe(true);
  });

  it.each([
    ["light", false, false],
    ["light", true, false],
    ["dark", false, true],
    ["system", false, false],
    ["system", true, true],
  ] as const)("applies %s with the system dark=%s as dark=%s", (mode, systemDark, dark) => {
    fakeColorScheme(systemDark);
    applyThemeMode(mode);
    expect(isDark()).toBe(dark);
  });

  it("stores light and dark, and removes the key for system", () => {
    fakeColorScheme(false);
    setThemeMode("dark");
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("dark");
    setThemeMode("system");
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBeNull();
  });

  it("follows the system live in system mode, and no longer after a choice", () => {
    const system = fakeColorScheme(true);
    const stop = startThemeSync();
    expect(isDark()).toBe(true);
    system.setDark(false);
    expect(isDark()).toBe(false);
    setThemeMode("dark");
    system.setDark(true);
    system.setDark(false);
    expect(isDark()).toBe(true);
    stop();
    expect(system.listenerCount()).toBe(0);
  });

  it("re-renders every useTheme user when any caller changes the mode", () => {
    fakeColorScheme(false);
    function Show({ id }: { id: string }) {
      return <p data-testid={id}>{useTheme().mode}</p>;
    }
    render(
      <>
        <Show id="a" />
        <Show id="b" />
      </>,
    );
    act(() => setThemeMode("light"));
    expect(screen.getByTestId("a")).toHaveTextContent("light");
    expect(screen.getByTestId("b")).toHaveTextContent("light");
  });
});
