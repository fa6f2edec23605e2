import { beforeEach, describe, expect, it, vi } from "vitest";
import { readLastDatabase, rememberLastDatabase } from "./last-database";

beforeEach(() => localStorage.clear());

describe("last database", () => {
  it.each([
    ["3", 3],
    ["42", 42],
    ["0", null],
    ["-2", null],
    ["1.5", null],
    ["abc", null],
    ["", null],
  ])("reads a stored %j as %j", (stored, id) => {
    localStorage.setItem("trovena.last-database.5", stored);
    expect(readLastDatabase(5)).toBe(id);
  });

  it("moves a valid legacy entry to the current key", () => {
    localStorage.setItem("trovena.last-account.5", "3");
    expect(readLastDatabase(5)).toBe(3);
    expect(localStorage.getItem("trovena.last-database.5")).toBe("3");
    expect(localStorage.getItem("trovena.last-account.5")).toBeNull();
  });

  it("prefers the current key and leaves an invalid legacy entry alone", () => {
    localStorage.setItem("trovena.last-database.5", "8");
    localStorage.setItem("trovena.last-account.5", "3");
    expect(readLastDatabase(5)).toBe(8);
    localStorage.setItem("trovena.last-database.6", "x");
    localStorage.setItem("trovena.last-account.6", "0");
    expect(readLastDatabase(6)).toBeNull();
    expect(localStorage.getItem("trovena.last-account.6")).toBe("0");
  });

  it("remembers per user, and never throws when storage does", () => {
    rememberLastDatabase(5, 12);
    expect(readLastDatabase(5)).toBe(12);
    expect(readLastDatabase(6)).toBeNull();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(() => rememberLastDatabase(5, 13)).not.toThrow();
    expect(readLastDatabase(5)).toBeNull();
  });
});
