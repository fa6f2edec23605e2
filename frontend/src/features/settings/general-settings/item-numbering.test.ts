import { describe, expect, it } from "vitest";
import { formatItemTag, parsePositiveInt, parseWholePositive } from "./item-numbering";

describe("formatItemTag", () => {
  it.each([
    ["AC-", 42, 4, "AC-0042"],
    ["", 7, 3, "007"],
    ["WS-", 123456, 3, "WS-123456"],
    ["X", 5, 25, `X${"0".repeat(19)}5`],
    ["X", 5, 0, "X5"],
    ["X", -3, 2, "X00"],
    ["  AC ", 1, 2, "  AC 01"],
  ])("(%j, %d, %d) → %s", (prefix, number, digits, tag) => {
    expect(formatItemTag(prefix, number, digits)).toBe(tag);
  });
});

describe("reading the number fields", () => {
  it.each([
    ["42", 42, 42],
    ["  42", 42, 42],
    ["+5", 5, 5],
    ["7.9", 7, undefined],
    ["1e3", 1, undefined],
    ["12abc", 12, undefined],
    ["0", undefined, undefined],
    ["-4", undefined, undefined],
    ["", undefined, undefined],
    ["abc", undefined, undefined],
  ])("%j: parsePositiveInt %s, as the form saves it %s", (text, lenient, strict) => {
    expect(parsePositiveInt(text)).toBe(lenient);
    expect(parseWholePositive(text)).toBe(strict);
  });
});
