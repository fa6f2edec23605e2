import { describe, expect, it } from "vitest";
import type { FilterCondition, SearchContextCategory } from "@/api/records";
import {
  EMPTY_LOOKUP_LISTS,
  FIXED_FIELD_OPTIONS,
  buildFieldCatalogue,
  draftToApply,
  filterChipText,
  filterValues,
  groupFieldOptions,
  isIncompleteFilter,
  lookupOptions,
  newFilterForOption,
  normalizeFilterCondition,
  normalizeItemSearchQuery,
  operatorsForFieldType,
  withOperator,
  type FilterLookupLists,
} from "./search-model";

const books: SearchContextCategory = {
  id: "book",
  name: "Books",
  fields: [
    { name: "author", label: "Author", type: "string" },
    { name: "pages", label: "Pages", type: "number" },
  ],
};
const lego: SearchContextCategory = { id: "lego_set", name: "Lego", fields: [{ name: "pieces", label: "Pieces", type: "number" }] };
const catalogue = buildFieldCatalogue([books, lego]);
const lists: FilterLookupLists = {
  ...EMPTY_LOOKUP_LISTS,
  categories: [books, lego],
  locations: [{ id: 3, name: "Garage" }],
  tags: [{ id: 12, name: "fragile" }],
};

describe("the query's normal form", () => {
  it.each<[string, Parameters<typeof normalizeItemSearchQuery>[0], string]>([
    ["an empty record takes every default", {}, '{"text":"","filters":[],"sort":"created_at_desc","page":1,"per_page":50}'],
    ["an empty sort becomes the default", { sort: "" }, '{"text":"","filters":[],"sort":"created_at_desc","page":1,"per_page":50}'],
    [
      "members come in the fixed order, the text trimmed",
      { per_page: 25, page: 3, sort: "name_asc", filters: [], text: "  lamp " },
      '{"text":"lamp","filters":[],"sort":"name_asc","page":3,"per_page":25}',
    ],
    [
      "an in filter goes out with values and an empty value",
      { filters: [{ values: ["a", "b"], value: "", operator: "in", field: "name" }] },
      '{"text":"","filters":[{"field":"name","operator":"in","values":["a","b"],"value":""}],"sort":"created_at_desc","page":1,"per_page":50}',
    ],
  ])("%s", (_name, query, json) => expect(JSON.stringify(normalizeItemSearchQuery(query))).toBe(json));

  it.each<[string, FilterCondition, FilterCondition]>([
    ["empty values and a value", { field: "name", operator: "equals", values: [], value: "x" }, { field: "name", operator: "equals", value: "x" }],
    ["values without value", { field: "cost", operator: "between", values: ["1"] }, { field: "cost", operator: "between", values: ["1"] }],
    [
      "empty category and key are left out",
      { field: "property", operator: "contains", category_id: "", key: "", value: "" },
      { field: "property", operator: "contains", value: "" },
    ],
    [
      "a property keeps its category and key",
      { key: "author", category_id: "book", field: "property", operator: "contains", value: "x" },
      { field: "property", operator: "contains", category_id: "book", key: "author", value: "x" },
    ],
    ["a numeric tag value stays a number", { field: "tag_id", operator: "equals", value: 12 }, { field: "tag_id", operator: "equals", value: 12 }],
  ])("a filter with %s", (_name, filter, expected) => {
    expect(JSON.stringify(normalizeFilterCondition(filter))).toBe(JSON.stringify(expected));
  });
});

describe("filter values and completeness", () => {
  it.each<[FilterCondition, (string | number | null)[], boolean]>([
    [{ field: "name", operator: "contains", value: "   " }, ["   "], true],
    [{ field: "name", operator: "contains" }, [], true],
    [{ field: "has_image", operator: "is_empty" }, [], false],
    [{ field: "name", operator: "is_not_empty", value: "" }, [""], false],
    [{ field: "cost", operator: "between", values: ["", "10"] }, ["", "10"], false],
    [{ field: "cost", operator: "between", values: ["", " "] }, ["", " "], true],
    [{ field: "tag_id", operator: "equals", value: 0 }, [0], false],
    [{ field: "name", operator: "in", values: ["a"], value: "" }, ["a"], false],
  ])("%j", (filter, values, incomplete) => {
    expect(filterValues(filter)).toEqual(values);
    expect(isIncompleteFilter(filter)).toBe(incomplete);
  });
});

describe("the field catalogue", () => {
  it("holds the 26 fixed fields in order, then one option per property", () => {
    expect(FIXED_FIELD_OPTIONS).toHaveLength(26);
    expect(catalogue.map((option) => option.value)).toEqual([
      "name", "item_number", "category_id", "tag_id", "created_at", "updated_at", "owner_id", "owner_type",
      "assignee_id", "assignee_type", "location_id", "condition_id", "status_id", "source_id", "source_type",
      "acquisition_type_id", "acquired_at", "cost", "reference", "warranty_status", "warranty_expires_on",
      "warranty_type_id", "warranty_cost", "identifier_type_id", "identifier", "has_image",
      "property:book:author", "property:book:pages", "property:lego_set:pieces",
    ]);
    expect(catalogue[26]).toEqual({
      value: "property:book:author",
      label: "Books -> Author",
      group: "Category properties",
      type: "string",
      categoryId: "book",
      key: "author",
    });
  });

  it.each([
    ["lookup", ["equals", "is_empty", "is_not_empty"]],
    ["number", ["equals", "gte", "lte", "between", "is_empty", "is_not_empty"]],
    ["date", ["equals", "gte", "lte", "between", "is_empty", "is_not_empty"]],
    ["boolean", ["equals", "is_empty", "is_not_empty"]],
    ["presence", ["is_empty", "is_not_empty"]],
    ["string", ["contains", "equals", "in", "is_empty", "is_not_empty"]],
    ["rating", ["contains", "equals", "in", "is_empty", "is_not_empty"]],
    ["constructor", ["contains", "equals", "in", "is_empty", "is_not_empty"]],
  ])("operators of %s", (type, operators) => {
    expect(operatorsForFieldType({ type }).map((entry) => entry.value)).toEqual(operators);
  });

  it("labels the operators", () => {
    expect(operatorsForFieldType({ type: "number" }).map((entry) => entry.label)).toEqual([
      "is", "is at least", "is at most", "is between", "is empty", "is not empty",
    ]);
  });

  it.each([
    ["category", [{ key: "book", label: "Books" }, { key: "lego_set", label: "Lego" }]],
    ["location", [{ key: "3", label: "Garage" }]],
    ["owner", []],
    ["source_type", [
      { key: "retail_store", label: "Retail store" },
      { key: "ecommerce_store", label: "Ecommerce store" },
      { key: "family", label: "Family" },
      { key: "friend", label: "Friend" },
    ]],
    ["assignee_type", [
      { key: "person", label: "Person" },
      { key: "room", label: "Room" },
      { key: "role", label: "Role" },
      { key: "other", label: "Other" },
    ]],
    [undefined, []],
  ] as const)("lookup options of %s", (lookup, options) => {
    expect(lookupOptions(lookup ? { lookup } : {}, lists)).toEqual(options);
  });
});

describe("chip texts", () => {
  it.each<[string, FilterCondition, FilterLookupLists, string]>([
    ["a property filter", { field: "property", operator: "contains", category_id: "book", key: "author", value: "tolkien" }, lists, "Books -> Author contains tolkien"],
    ["with image", { field: "has_image", operator: "is_not_empty" }, lists, "With image"],
    ["without image", { field: "has_image", operator: "is_empty" }, lists, "Without image"],
    ["an in filter", { field: "name", operator: "in", values: ["a", "b"], value: "" }, lists, "Name is any of a, b"],
    ["no value at all", { field: "cost", operator: "between" }, lists, "Cost is between ..."],
    ["empty bounds", { field: "cost", operator: "between", values: ["", ""] }, lists, "Cost is between , "],
    ["a tag the context does not hold yet", { field: "tag_id", operator: "equals", value: 12 }, EMPTY_LOOKUP_LISTS, "Tag is 12"],
    ["a tag the context holds", { field: "tag_id", operator: "equals", value: 12 }, lists, "Tag is fragile"],
    ["the loan filter's raw field", { field: "loan_status", operator: "equals", value: "active" }, lists, "loan_status is active"],
    ["a source type", { field: "source_type", operator: "equals", value: "ecommerce_store" }, lists, "Source type is Ecommerce store"],
    ["an empty check", { field: "location_id", operator: "is_empty" }, lists, "Location is empty"],
    ["an unknown operator", { field: "name", operator: "sounds_like", value: "x" }, lists, "Name sounds_like x"],
    ["a property before the context", { field: "property", operator: "contains", category_id: "book", key: "author", value: "x" }, EMPTY_LOOKUP_LISTS, "property contains x"],
  ])("%s", (_name, filter, context, text) => {
    expect(filterChipText(filter, buildFieldCatalogue(context.categories), context)).toBe(text);
  });
});

describe("editing filters", () => {
  it.each<[string, string, FilterCondition]>([
    ["a fixed field", "location_id", { field: "location_id", operator: "equals", value: "" }],
    ["a category property", "property:book:pages", { field: "property", operator: "equals", category_id: "book", key: "pages", value: "" }],
    ["a presence field", "has_image", { field: "has_image", operator: "is_empty", value: "" }],
  ])("a new field: %s", (_name, value, expected) => {
    expect(newFilterForOption(catalogue.find((option) => option.value === value)!)).toEqual(expected);
  });

  it("a new operator keeps the field and empties the values", () => {
    const changed = withOperator({ field: "property", operator: "contains", category_id: "book", key: "author", value: "x" }, "in");
    expect(JSON.stringify(changed)).toBe('{"field":"property","operator":"in","category_id":"book","key":"author","value":"","values":[]}');
  });

  it.each<[string, FilterCondition[], FilterCondition[], FilterCondition[] | null]>([
    ["no edits apply nothing", [{ field: "name", operator: "contains", value: "a" }], [{ field: "name", operator: "contains", value: "a" }], null],
    ["blank contains filters are dropped", [{ field: "name", operator: "contains", value: "  " }, { field: "has_image", operator: "is_empty" }], [], [{ field: "has_image", operator: "is_empty" }]],
    ["removing the only filter applies the empty list", [], [{ field: "name", operator: "contains", value: "a" }], []],
    [
      "an operator changed and back counts as a change",
      [withOperator(withOperator({ field: "name", operator: "is_empty" }, "equals"), "is_empty")],
      [{ field: "name", operator: "is_empty" }],
      [{ field: "name", operator: "is_empty", value: "", values: [] }],
    ],
  ])("closing the drawer: %s", (_name, draft, applied, expected) => {
    expect(draftToApply(draft, applied)).toEqual(expected);
  });
});

describe("field picker groups", () => {
  const labels = (search: string, categories = [books, lego]) =>
    groupFieldOptions(catalogue, categories, search).map((group) => [group.key, group.options.map((entry) => entry.label)]);

  it("groups fixed fields by their group, then properties by category", () => {
    expect(labels("").map(([key]) => key)).toEqual([
      "Core", "Relationships", "Acquisition", "Warranty", "Identifiers", "Other", "category:book", "category:lego_set",
    ]);
  });

  it.each([
    ["a category's name finds its properties, with short labels", "books", [["category:book", ["Author", "Pages"]]]],
    ["matching ignores case and blanks", "  WARRANTY ", [["Warranty", ["Warranty status", "Effective warranty expiry", "Warranty type", "Warranty cost"]]]],
    ["no match", "zzz", []],
  ])("%s", (_name, search, expected) => expect(labels(search)).toEqual(expected));

  it("drops a property group whose category the context does not hold", () => {
    expect(labels("pieces", [books])).toEqual([]);
  });
});
