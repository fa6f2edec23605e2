import { describe, expect, it } from "vitest";
import { ownValue } from "./own-value";

describe("ownValue", () => {
  const table: Record<string, string> = { png: "image/png" };
  it.each([
    ["png", "image/png"],
    ["jpg", undefined],
    ["__proto__", undefined],
    ["constructor", undefined],
    ["hasOwnProperty", undefined],
    [null, undefined],
    [undefined, undefined],
  ])("%s → %s", (key, expected) => {
    expect(ownValue(table, key)).toBe(expected);
  });

  it("finds an own member named like an inherited one", () => {
    expect(ownValue(Object.fromEntries([["constructor", "kept"]]), "constructor")).toBe("kept");
  });
});
