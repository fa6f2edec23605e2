import { describe, expect, it } from "vitest";
import { breakdownSegments, donutArcs, formatItemAge, loanAgeText, tagChipSize, warrantyExpiryText } from "./format";

const DAY = 86_400;

describe("formatItemAge", () => {
  const now = new Date(1_700_000_000_500);
  const ago = (seconds: number) => 1_700_000_000 - seconds;
  it.each([
    [59, "just now"],
    [-30, "just now"],
    [60, "1m ago"],
    [3599, "59m ago"],
    [3600, "1h ago"],
    [DAY, "1d ago"],
    [29 * DAY, "29d ago"],
    [45 * DAY, "1mo ago"],
    [364 * DAY, "12mo ago"],
    [400 * DAY, "1y ago"],
    [800 * DAY, "2y ago"],
  ])("%i seconds ago reads %s", (seconds, text) => {
    expect(formatItemAge(ago(seconds), now)).toBe(text);
  });
});

describe("loanAgeText", () => {
  // Local time: the test process runs with the machine's zone, the texts only use local midnights.
  const now = new Date(2026, 11, 16, 9, 30);
  const daysAgo = (n: number) => {
    const d = new Date(2026, 11, 16 - n);
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  };
  it.each([
    [0, "today"],
    [-1, "today"],
    [1, "yesterday"],
    [2, "2 days ago"],
    [29, "29 days ago"],
    [30, "1 month ago"],
    [75, "3 months ago"],
    [364, "12 months ago"],
    [500, "1 year ago"],
    [600, "2 years ago"],
  ])("%i days ago reads %s", (days, text) => {
    expect(loanAgeText(daysAgo(days), now)).toBe(text);
  });
  it.each(["2026-02-30", "yesterday", "2026-1-5"])("%s does not parse", (text) => {
    expect(loanAgeText(text, now)).toBe(`on ${text}`);
  });
});

describe("warrantyExpiryText", () => {
  const now = new Date(2026, 11, 16, 23, 59);
  it.each([
    [null, "warning", "Warranty cover details"],
    ["2026-12-16", "warning", "Expires today"],
    ["2026-12-17", "warning", "Expires tomorrow (Dec 17, 2026)"],
    ["2027-01-05", "warning", "Expires in 20 days (Jan 5, 2027)"],
    ["2026-12-16", "destructive", "Expired today"],
    ["2026-12-15", "destructive", "Expired yesterday (Dec 15, 2026)"],
    ["2026-11-16", "destructive", "Expired 30 days ago (Nov 16, 2026)"],
    // A date on the other side of today than the card expects reads as what it is.
    ["2026-12-15", "warning", "Expired yesterday (Dec 15, 2026)"],
    ["2026-12-17", "destructive", "Expires tomorrow (Dec 17, 2026)"],
    ["not a date", "warning", "Expires not a date"],
    ["2026-13-01", "destructive", "Expired 2026-13-01"],
  ] as const)("%s on the %s card reads %s", (date, tone, text) => {
    expect(warrantyExpiryText(date, tone, now, "en-US")).toBe(text);
  });

  it("counts calendar days in the user's zone, not hours since the service's midnight", () => {
    // Just after local midnight, a warranty that ran out the day before is yesterday's, not today's.
    const justAfterMidnight = new Date(2026, 11, 16, 0, 1);
    expect(warrantyExpiryText("2026-12-15", "warning", justAfterMidnight, "en-US")).toBe("Expired yesterday (Dec 15, 2026)");
    const justBefore = new Date(2026, 11, 15, 23, 59);
    expect(warrantyExpiryText("2026-12-15", "destructive", justBefore, "en-US")).toBe("Expired today");
  });
});

describe("breakdownSegments", () => {
  it("leaves out the none bucket and empty entries", () => {
    const segments = breakdownSegments([
      { id: "none", name: "None", count: 7 },
      { id: 3, name: "Garage", count: 3 },
      { id: 4, name: "Loft", count: 0 },
    ]);
    expect(segments).toEqual([{ label: "Garage", value: 3, color: "var(--color-chart-1)" }]);
  });

  it("folds everything past the fourth of more than five into Other", () => {
    const buckets = [9, 8, 7, 6, 5, 4, 3].map((count, i) => ({ id: `c${i}`, name: `C${i}`, count }));
    const segments = breakdownSegments([...buckets, { id: "uncategorised", name: "Uncategorised", count: 50 }]);
    expect(segments.map((s) => [s.label, s.value, s.color])).toEqual([
      ["C0", 9, "var(--color-chart-1)"],
      ["C1", 8, "var(--color-chart-2)"],
      ["C2", 7, "var(--color-chart-3)"],
      ["C3", 6, "var(--color-chart-4)"],
      ["Other (3)", 12, "var(--color-border)"],
    ]);
  });

  it("keeps five buckets as five segments", () => {
    const buckets = [5, 4, 3, 2, 1].map((count, i) => ({ id: i, name: `B${i}`, count }));
    expect(breakdownSegments(buckets).map((s) => s.color)).toEqual([1, 2, 3, 4, 5].map((n) => `var(--color-chart-${n})`));
  });
});

describe("donutArcs", () => {
  it("draws arcs of radius 61 that follow each other round the circle", () => {
    const { radius, circumference, arcs } = donutArcs([1, 3]);
    expect(radius).toBe(61);
    expect(circumference).toBeCloseTo(383.27, 2);
    expect(arcs[0]!.dashArray).toBe(`${circumference / 4} ${circumference}`);
    expect(arcs[0]!.dashOffset).toBe(-0);
    expect(arcs[1]!.dashArray).toBe(`${(circumference * 3) / 4} ${circumference}`);
    expect(arcs[1]!.dashOffset).toBeCloseTo(-circumference / 4, 10);
  });

  it("makes one segment the whole ring", () => {
    const { circumference, arcs } = donutArcs([3]);
    expect(arcs[0]!.length).toBeCloseTo(circumference, 10);
  });
});

describe("tagChipSize", () => {
  const tag = (id: number, name: string, items_count: number) => ({ id, name, items_count });
  it("sizes each tag by its share of the most used one", () => {
    const chips = tagChipSize([tag(1, "a", 10), tag(2, "b", 9), tag(3, "c", 6), tag(4, "d", 3), tag(5, "e", 1), tag(6, "f", 0)]);
    expect(chips.map((c) => [c.tag.name, c.sizeClass])).toEqual([
      ["a", "text-base font-semibold"],
      ["b", "text-base font-semibold"],
      ["c", "text-sm font-medium"],
      ["d", "text-xs"],
      ["e", "text-xs text-muted-foreground"],
    ]);
  });

  it("keeps the thirty most used, equal counts by name", () => {
    const tags = Array.from({ length: 31 }, (_, i) => tag(i, `tag ${String(30 - i).padStart(2, "0")}`, i === 0 ? 1 : 2));
    const chips = tagChipSize(tags, "en");
    expect(chips).toHaveLength(30);
    expect(chips[0]!.tag.name).toBe("tag 00");
    expect(chips.map((c) => c.tag.name)).not.toContain("tag 30");
  });
});
