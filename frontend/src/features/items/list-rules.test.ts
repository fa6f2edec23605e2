import { beforeEach, describe, expect, it } from "vitest";
import { parseItemsState, readItemsState, readLastFocusedItem, writeItemsState, writeLastFocusedItem } from "./items-state";
import { categoryHue, pageWindow, pagerFigures, selectOne, selectVisible } from "./list-math";
import { applyUrlCriteria, initialCriteria, type PageCriteria } from "./use-items-page-state";
import { readUrlCriteria, withoutCriteria } from "./url-criteria";

describe("pager", () => {
  it.each<[number, number, (number | "gap")[]]>([
    [3, 7, [1, 2, 3, 4, 5, 6, 7]],
    [4, 8, [1, "gap", 3, 4, 5, "gap", 8]],
    [2, 8, [1, 2, 3, "gap", 8]],
    [1, 10, [1, 2, "gap", 10]],
    [5, 10, [1, "gap", 4, 5, 6, "gap", 10]],
    [10, 10, [1, "gap", 9, 10]],
    [3, 3, [1, 2, 3]],
    [1, 1, [1]],
  ])("page %i of %i", (page, pages, expected) => expect(pageWindow(page, pages)).toEqual(expected));

  it.each([
    [3, 50, 120, { pages: 3, current: 3, first: 101, last: 120 }],
    [1, 50, 0, { pages: 1, current: 1, first: 0, last: 0 }],
    [9, 25, 60, { pages: 3, current: 3, first: 51, last: 60 }],
    [0, 25, 60, { pages: 3, current: 1, first: 1, last: 25 }],
  ])("page %i of %i per page over %i", (page, perPage, total, expected) =>
    expect(pagerFigures(page, perPage, total)).toEqual(expected),
  );
});

describe("card hue", () => {
  it.each([
    ["book", 337],
    ["lego_set", 212],
    ["vinyl_record", 226],
    [null, 220],
  ])("%s", (id, hue) => expect(categoryHue(id)).toBe(hue));
  it("the second gradient is 60 degrees on, wrapping", () => expect((categoryHue("book") + 60) % 360).toBe(37));
});

describe("selection", () => {
  const range = (from: number, count: number) => Array.from({ length: count }, (_, index) => from + index);
  it.each<[string, () => ReturnType<typeof selectOne>, number, boolean]>([
    ["adds one below the limit", () => selectOne(range(1, 49), 100, true), 50, false],
    ["adds nothing at the limit", () => selectOne(range(1, 50), 100, true), 50, true],
    ["unchecking works at the limit", () => selectOne(range(1, 50), 1, false), 49, false],
    ["the header box adds one to 49 and stops", () => selectVisible(range(1, 49), range(100, 50), true), 50, true],
    ["the header box skips what is selected", () => selectVisible([100], range(100, 3), true), 3, false],
    ["unchecking the header box removes the page", () => selectVisible([1, 100, 101], range(100, 3), false), 1, false],
  ])("%s", (_name, change, size, limited) => {
    const result = change();
    expect(result.selection).toHaveLength(size);
    expect(result.limited).toBe(limited);
  });

  it("keeps the order in which items were added", () => {
    expect(selectVisible([7], [3, 7, 5], true).selection).toEqual([7, 3, 5]);
  });
});

describe("stored page state", () => {
  const base = { searchText: "lamp", filters: [], sort: "name_asc", page: 2, perPage: 25, selectedFilterId: 4, viewMode: "cards" };
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["a per-page of 30 reads as 50", { perPage: 30 }, { perPage: 50 }],
    ["a page given as text reads as its number", { page: "3" }, { page: 3 }],
    ["a page of 0 reads as 1", { page: 0 }, { page: 1 }],
    ["a fractional page reads as 1", { page: 2.5 }, { page: 1 }],
    ["a view mode of grid reads as table", { viewMode: "grid" }, { viewMode: "table" }],
    ["a saved view id given as text reads as all", { selectedFilterId: "7" }, { selectedFilterId: "all" }],
    ["a sort outside the six reads as the default", { sort: "price_desc" }, { sort: "created_at_desc" }],
    ["a text that is no string reads as empty", { searchText: 5 }, { searchText: "" }],
    [
      "filters keep only objects with a text field and operator",
      { filters: [null, 3, "x", { field: 1, operator: "is" }, { field: "name" }, { field: "name", operator: "contains", value: "a" }] },
      { filters: [{ field: "name", operator: "contains", value: "a" }] },
    ],
    ["filters that are no list read as none", { filters: { field: "name" } }, { filters: [] }],
  ])("%s", (_name, change, expected) => {
    expect(parseItemsState({ ...base, ...change })).toEqual({ ...base, ...expected });
  });

  it.each([["[]"], ["7"], ["not json"], ["null"]])("no state from %s", (text) => {
    sessionStorage.setItem("trovena:items-state:3", text);
    expect(readItemsState(3)).toBeNull();
  });

  it("writes the members in order, one entry per database", () => {
    writeItemsState(3, { ...base, filters: [], viewMode: "table", selectedFilterId: "all" });
    expect(sessionStorage.getItem("trovena:items-state:3")).toBe(
      '{"searchText":"lamp","filters":[],"sort":"name_asc","page":2,"perPage":25,"selectedFilterId":"all","viewMode":"table"}',
    );
    expect(readItemsState(4)).toBeNull();
  });

  it.each([
    ["12", 12],
    ["x", null],
    ["", null],
  ])("the last opened item %j reads as %j", (text, id) => {
    sessionStorage.setItem("trovena:items-last-focused:3", text);
    expect(readLastFocusedItem(3)).toBe(id);
  });

  it("removes the last opened item for none", () => {
    writeLastFocusedItem(3, 9);
    writeLastFocusedItem(3, null);
    expect(sessionStorage.getItem("trovena:items-last-focused:3")).toBeNull();
  });
});

describe("criteria from the address", () => {
  beforeEach(() => sessionStorage.clear());
  const stored: PageCriteria = {
    appliedText: "lamp",
    typedText: "lamp",
    filters: [{ field: "name", operator: "contains", value: "x" }],
    sort: "name_asc",
    page: 3,
    perPage: 25,
    selectedView: 4,
    viewMode: "cards",
  };

  it.each<[string, string, Partial<PageCriteria> | null]>([
    ["nothing without parameters", "", null],
    ["a tag of 12a is ignored", "?tag=12a", null],
    ["a warranty outside the two is ignored", "?warranty=active", null],
    [
      "a warranty replaces text, filters and view",
      "?warranty=expiring_soon",
      { appliedText: "", typedText: "", filters: [{ field: "warranty_status", operator: "equals", value: "expiring_soon" }], selectedView: "all", page: 1 },
    ],
    ["q alone keeps the filters", "?q=lamp%20shade", { appliedText: "lamp shade", typedText: "lamp shade", page: 1 }],
    ["an empty q empties the text", "?q=", { appliedText: "", typedText: "", page: 1 }],
    [
      "filters come in warranty, tag, loan order",
      "?loan=returned&tag=12&warranty=recently_expired&q=x",
      {
        appliedText: "x",
        typedText: "x",
        filters: [
          { field: "warranty_status", operator: "equals", value: "recently_expired" },
          { field: "tag_id", operator: "equals", value: 12 },
          { field: "loan_status", operator: "equals", value: "returned" },
        ],
        selectedView: "all",
        page: 1,
      },
    ],
  ])("%s", (_name, search, change) => {
    const criteria = readUrlCriteria(new URLSearchParams(search));
    expect(criteria === null ? null : applyUrlCriteria(stored, criteria)).toEqual(change === null ? null : { ...stored, ...change });
  });

  it("mounts with the address's criteria over the stored state", () => {
    writeItemsState(3, { searchText: "lamp", filters: [{ field: "name", operator: "contains", value: "x" }], sort: "name_asc", page: 3, perPage: 25, selectedFilterId: 4, viewMode: "cards" });
    expect(initialCriteria(3, "?warranty=expiring_soon")).toEqual({
      appliedText: "",
      typedText: "",
      filters: [{ field: "warranty_status", operator: "equals", value: "expiring_soon" }],
      sort: "name_asc",
      page: 1,
      perPage: 25,
      selectedView: "all",
      viewMode: "cards",
    });
    expect(initialCriteria(3, "").page).toBe(3);
  });

  it("removes only its own parameters", () => {
    expect(withoutCriteria(new URLSearchParams("q=a&tag=1&x=2&loan=active&warranty=expired")).toString()).toBe("x=2");
  });
});
