import { describe, expect, it } from "vitest";
import type { Category, LookupMatch } from "@/api/records";
import { detectBarcode } from "./barcode";
import { acquisitionBody, createProblem, identifierBodies, initialForm, itemBody, type AddItemForm } from "./form";
import { lookupResultText, mergeMatch, mergeMiss } from "./lookup-merge";
import { renderNameTemplate } from "./name-template";

const book: Category = {
  id: "book",
  name: "Book",
  fields: [
    { name: "author", label: "Author", type: "string" },
    { name: "isbn", label: "ISBN", type: "string" },
    { name: "pages", label: "Pages", type: "number" },
  ],
  warranty_applicable: false,
  name_template: null,
  name_label: "Title",
};
const gadget: Category = { ...book, id: "electronics", name: "Electronics", fields: [], warranty_applicable: true };
const form = (change: Partial<AddItemForm> = {}): AddItemForm => ({ ...initialForm(), category: book, name: "Dune", ...change });

describe("detectBarcode", () => {
  it.each([
    ["0-306-40615-2", { categoryId: "book", normalizedTerm: "0306406152", fieldName: "isbn", detectorName: "isbn" }],
    ["978-0-306-40615-7", { categoryId: "book", normalizedTerm: "9780306406157", fieldName: "isbn", detectorName: "isbn" }],
    [" 080442957x ", { categoryId: "book", normalizedTerm: "080442957X", fieldName: "isbn", detectorName: "isbn" }],
    // Any valid EAN-13 passes, whatever its prefix.
    ["4006381333931", { categoryId: "book", normalizedTerm: "4006381333931", fieldName: "isbn", detectorName: "isbn" }],
    ["75192", { categoryId: "lego_set", normalizedTerm: "75192-1", fieldName: "set_number", detectorName: "lego_set_number" }],
    ["10497-2", { categoryId: "lego_set", normalizedTerm: "10497-2", fieldName: "set_number", detectorName: "lego_set_number" }],
    ["030640615X", null],
    ["12", null],
    ["12345678", null],
    ["978-0-306-40615-8", null],
    ["75192-", null],
    ["", null],
  ])("%s → %o", (text, detection) => {
    expect(detectBarcode(text)).toEqual(detection);
  });
});

describe("renderNameTemplate", () => {
  it.each([
    ["{{ brand }} {{ model }} ({{ year }})", { brand: "Acme", year: "2020" }, "Acme (2020)"],
    ["{{ brand }} {{ model }} ({{ year }})", {}, null],
    ["{brand} {model}", { brand: " Acme ", model: "X1" }, "Acme X1"],
    ["{{brand}}, {{model}} [ {{year}} ]", { brand: "Acme", year: "2020" }, "Acme, [2020]"],
    ["{{ brand }}", { brand: "   " }, null],
    ["   ", { brand: "Acme" }, null],
    [null, { brand: "Acme" }, null],
    ["Set {{ set_number }}: {{ name }} !", { set_number: "75192-1" }, "Set 75192-1:!"],
  ] as const)("%s with %o → %s", (template, values, name) => {
    expect(renderNameTemplate(template, values as Record<string, string>)).toBe(name);
  });
});

describe("lookup results", () => {
  const match: LookupMatch = {
    name: "Dune",
    provider: "open_library_v2",
    properties: [
      { key: "author", value: "Frank Herbert" },
      { key: "pages", value: "412" },
    ],
    identifiers: [{ type_name: "ISBN", value: "9780441172719" }],
    image: null,
  };

  it("fills only empty values and replaces a name that is still the term", () => {
    const merged = mergeMatch(form({ name: "9780441172719", propertyValues: { author: "F. Herbert", pages: " " } }), match, "9780441172719", 1000);
    expect(merged.name).toBe("Dune");
    expect(merged.propertyValues).toEqual({ author: "F. Herbert", pages: "412" });
    expect(merged.identifiers).toEqual([{ id: 1000, type: null, typeName: "ISBN", value: "9780441172719" }]);
  });

  it("keeps a name of the user's own and appends to rows in use", () => {
    const typed = { id: 1, type: { id: 5 }, value: "" };
    const merged = mergeMatch(form({ name: "My copy", identifiers: [typed] }), match, "9780441172719", 1000);
    expect(merged.name).toBe("My copy");
    expect(merged.identifiers.map((r) => r.id)).toEqual([1, 1000]);
  });

  it("leaves the rows alone when the match has none", () => {
    const rows = [{ id: 1, type: null, value: "" }];
    expect(mergeMatch(form({ identifiers: rows }), { ...match, identifiers: [] }, "x", 1).identifiers).toBe(rows);
  });

  it("moves a recognised code into its field on a miss", () => {
    const miss = mergeMiss(form({ name: "9780441172719" }), book, "9780441172719");
    expect(miss.movedToField).toBe("ISBN");
    expect(miss.form.name).toBe("");
    expect(miss.form.propertyValues.isbn).toBe("9780441172719");
    expect(mergeMiss(form({ name: "Dune" }), book, "Dune").movedToField).toBeNull();
  });

  it.each([
    [{ kind: "match", provider: "open_library_v2" }, "Filled from open library_v2."],
    [{ kind: "miss", movedToField: "ISBN" }, "No online match found. Moved to ISBN — fill in the rest manually."],
    [{ kind: "miss", movedToField: null }, "No online match found. Fill in the details manually."],
    [{ kind: "error", message: "Couldn't look up that term." }, "Couldn't look up that term."],
  ] as const)("%o reads %s", (result, text) => {
    expect(lookupResultText(result)).toBe(text);
  });
});

describe("what stops Create item, in order", () => {
  const clean = { uploading: false, failed: false };
  it.each([
    ["an upload running", form({ category: null }), { uploading: true, failed: true }, "Wait for the image upload to finish before submitting."],
    ["an upload failed", form({ category: null }), { uploading: false, failed: true }, "Fix or clear the image upload before submitting."],
    ["no category", form({ category: null, name: "" }), clean, "Choose a category."],
    ["a blank name", form({ name: "  " }), clean, "Enter a name."],
    ["only a date", form({ acquisitionDate: "2024-01-02" }), clean, "Choose both an acquisition type and source, or skip acquisition."],
    ["a type without a source", form({ acquisitionType: { id: 1 } }), clean, "Choose both an acquisition type and source, or skip acquisition."],
    ["a typed row without a value", form({ identifiers: [{ id: 1, type: null, typeName: "ISBN", value: " " }] }), clean, "Each identifier needs both a type and a value."],
    ["a value without a type", form({ identifiers: [{ id: 1, type: null, value: "123" }] }), clean, "Each identifier needs both a type and a value."],
    ["warranty years alone", form({ manufacturerWarrantyYears: "2" }), clean, null],
    ["an empty row", form(), clean, null],
  ])("%s", (_case, value, uploads, problem) => {
    expect(createProblem(value, uploads)).toBe(problem);
  });
});

describe("the create requests", () => {
  it("sends the category by id and leaves empty members out", () => {
    expect(itemBody(form({ name: "  Dune ", propertyValues: { pages: " ", author: " Frank Herbert " } }), book, [])).toEqual({
      name: "Dune",
      category: { id: "book" },
      properties: [{ key: "author", value: "Frank Herbert" }],
    });
  });

  it("sends every member that is set", () => {
    const body = itemBody(
      form({ status: { id: 1 }, owner: { name: "Sam" }, tagNames: ["garden"], notes: " Signed " }),
      book,
      [{ signed_id: "a", primary: true }, { signed_id: "b" }],
    );
    expect(body).toEqual({
      name: "Dune",
      category: { id: "book" },
      status: { id: 1 },
      owner: { name: "Sam" },
      tags: ["garden"],
      images: [{ signed_id: "a", primary: true }, { signed_id: "b" }],
      notes: "Signed",
    });
  });

  it.each([
    [book, "3", { acquisition_type: { id: 1 }, source: { name: "Shop" }, date: "2024-01-02", cost: "9.50", reference: "R-1" }],
    [gadget, "3 years", { acquisition_type: { id: 1 }, source: { name: "Shop" }, date: "2024-01-02", cost: "9.50", reference: "R-1", manufacturer_warranty_years: 3 }],
    [gadget, "0", { acquisition_type: { id: 1 }, source: { name: "Shop" }, date: "2024-01-02", cost: "9.50", reference: "R-1" }],
  ])("acquisition of %s with warranty %s", (category, years, body) => {
    const value = form({
      category,
      acquisitionType: { id: 1 },
      source: { name: "Shop" },
      acquisitionDate: "2024-01-02",
      acquisitionCost: "9.50",
      acquisitionReference: " R-1 ",
      acquisitionNotes: "  ",
      manufacturerWarrantyYears: years,
    });
    expect(acquisitionBody(value, category)).toEqual(body);
  });

  it("creates identifiers with a chosen type, else a new type by name", () => {
    const value = form({
      identifiers: [
        { id: 1, type: { id: 4 }, value: " 123 " },
        { id: 2, type: null, typeName: " Catalogue ", value: "C-9" },
        { id: 3, type: null, value: "" },
      ],
    });
    expect(identifierBodies(value)).toEqual([
      { rowId: 1, body: { identifier_type: { id: 4 }, identifier: "123" } },
      { rowId: 2, body: { identifier_type: { name: "Catalogue" }, identifier: "C-9" } },
    ]);
  });
});
