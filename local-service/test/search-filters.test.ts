import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { SeedBuilder } from "../src/store/seed-builder.ts";
import { assertErrorBody, call, desktopToken, start } from "./helpers.ts";

const CONTROL = { "X-Trovena-Test-Control": "1" };
const NOW = Date.parse("2025-06-15T12:00:00Z");
const DAY = 86_400;

/** A small database whose items differ in one field at a time. */
function fixture(running: RunningService): number {
  const store = running.service.store;
  let databaseId = 0;
  store.transaction(() => {
    const b = new SeedBuilder(store, Date.parse("2025-06-01T00:00:00Z") / 1000);
    const ada = store.users.find({ email: "ada@example.test" })!;
    const db = b.database(ada, "Filters", "F-", 3);
    databaseId = db.id;
    b.ref(db, "locations", "Shelf");
    b.ref(db, "locations", "Attic");
    b.ref(db, "owners", "Ada", { type: "self" });
    b.ref(db, "assignees", "Kitchen", { type: "room" });
    b.ref(db, "sources", "Shop", { type: "ecommerce_store" });
    b.ref(db, "borrowers", "Ben");
    b.tag(db, "red");
    b.tag(db, "blue");
    b.item(db, {
      name: "Alpha lamp",
      category: "book",
      props: { author: "Ursula Le Guin", pages: "300", published_on: "2001-05-01" },
      tags: ["red"],
      location: "Shelf",
      owner: "Ada",
      acquisition: { type: "Purchase", source: "Shop", date: "2024-02-29", cost: "10.50", reference: "R-1" },
      warranties: [{ type: "Manufacturer", expires_on: "2025-06-15", cost: "5" }],
      identifiers: [{ type: "ISBN", value: "9780441478125" }],
      loan: { borrower: "Ben", loaned_on: "2025-06-01" },
      added: 0,
    });
    const beta = b.item(db, {
      name: "Beta box",
      category: "lego_set",
      props: { complete: "true", pieces: "500" },
      tags: ["red", "blue"],
      location: "Attic",
      assignee: "Kitchen",
      acquisition: { cost: "99" },
      warranties: [{ type: "Extended", expires_on: "2025-06-14" }],
      added: 2 * DAY - 1,
    });
    const gamma = b.item(db, { name: "Gamma", added: 2 * DAY });
    b.item(db, { name: "delta LAMP", category: "lego_set", props: { complete: " ", pieces: "1500" }, added: 10 * DAY });
    store.loans.insert({ id: store.nextId(), item_id: beta, borrower_id: store.references.find({ database_id: db.id, name: "Ben" })!.id, loaned_on: "2025-01-01", notes: null, returned_on: "2025-02-01" });
    store.items.update(gamma, { images: [{ id: 1, primary: true, url: "u", medium_url: "u", thumb_url: "u", filename: "a.png" }] });
  });
  return databaseId;
}

describe("item search filters", () => {
  let running: RunningService;
  let ada: string;
  let db: number;
  let ids: Record<string, number>;
  before(async () => {
    running = await start({ now: () => NOW });
    db = fixture(running);
    ada = await desktopToken(running.url, "ada@example.test");
    const context = (await call(running.url, `/api/v1/databases/${db}/items/search_context`, { token: ada })).json;
    ids = Object.fromEntries(
      [...context.locations, ...context.owners, ...context.assignees, ...context.sources, ...context.tags, ...context.warranty_types].map(
        (record: { id: number; name: string }) => [record.name, record.id],
      ),
    );
  });
  after(() => running.close());

  const search = (query: unknown) => call(running.url, `/api/v1/databases/${db}/items/search`, { method: "POST", token: ada, body: { query } });
  const names = async (filters: unknown[]) => {
    const answer = await search({ filters, sort: "name_asc" });
    assert.equal(answer.status, 200, answer.text);
    return answer.json.items.map((item: { name: string }) => item.name);
  };

  // field × operator × value → the items that match, by name A-Z.
  const cases: [string, () => unknown[], string[]][] = [
    ["text contains, ignoring case", () => [{ field: "name", operator: "contains", value: "LAMP" }], ["Alpha lamp", "delta LAMP"]],
    ["text equals, ignoring case", () => [{ field: "name", operator: "equals", value: "gamma" }], ["Gamma"]],
    ["text is any of", () => [{ field: "name", operator: "in", values: ["gamma", "Beta box", "x"], value: "" }], ["Beta box", "Gamma"]],
    ["values win over value", () => [{ field: "name", operator: "equals", values: ["gamma"], value: "Beta box" }], ["Gamma"]],
    ["a number is at least, bound included", () => [{ field: "cost", operator: "gte", value: "10.50" }], ["Alpha lamp", "Beta box"]],
    ["between with an open lower bound", () => [{ field: "cost", operator: "between", values: ["", "50"] }], ["Alpha lamp"]],
    ["the item tag's number", () => [{ field: "item_number", operator: "lte", value: "2" }], ["Alpha lamp", "Beta box"]],
    ["a date is a UTC calendar day of the timestamp", () => [{ field: "created_at", operator: "equals", value: "2025-06-02" }], ["Beta box"]],
    ["dates between, bounds included", () => [{ field: "created_at", operator: "between", values: ["2025-06-01", "2025-06-03"] }], ["Alpha lamp", "Beta box", "Gamma"]],
    ["a stored date", () => [{ field: "acquired_at", operator: "equals", value: "2024-02-29" }], ["Alpha lamp"]],
    ["a lookup id as text", () => [{ field: "location_id", operator: "equals", value: String(ids.Attic) }], ["Beta box"]],
    ["a lookup id as an integer", () => [{ field: "tag_id", operator: "equals", value: ids.blue }], ["Beta box"]],
    ["an unknown id matches nothing", () => [{ field: "location_id", operator: "equals", value: "999999" }], []],
    ["no tags", () => [{ field: "tag_id", operator: "is_empty" }], ["delta LAMP", "Gamma"]],
    ["a category", () => [{ field: "category_id", operator: "equals", value: "lego_set" }], ["Beta box", "delta LAMP"]],
    ["an owner type", () => [{ field: "owner_type", operator: "equals", value: "self" }], ["Alpha lamp"]],
    ["an assignee type", () => [{ field: "assignee_type", operator: "equals", value: "room" }], ["Beta box"]],
    ["a source type", () => [{ field: "source_type", operator: "equals", value: "ecommerce_store" }], ["Alpha lamp"]],
    ["expiring today is expiring soon", () => [{ field: "warranty_status", operator: "equals", value: "expiring_soon" }], ["Alpha lamp"]],
    ["expired yesterday is recently expired", () => [{ field: "warranty_status", operator: "equals", value: "recently_expired" }], ["Beta box"]],
    ["no warranty", () => [{ field: "warranty_status", operator: "equals", value: "no_warranty" }], ["delta LAMP", "Gamma"]],
    ["a warranty cost", () => [{ field: "warranty_cost", operator: "is_not_empty" }], ["Alpha lamp"]],
    ["an identifier", () => [{ field: "identifier", operator: "contains", value: "0441" }], ["Alpha lamp"]],
    ["with image", () => [{ field: "has_image", operator: "is_not_empty" }], ["Gamma"]],
    ["without image", () => [{ field: "has_image", operator: "is_empty" }], ["Alpha lamp", "Beta box", "delta LAMP"]],
    ["a loan that is out", () => [{ field: "loan_status", operator: "equals", value: "active" }], ["Alpha lamp"]],
    ["a loan that came back and none out", () => [{ field: "loan_status", operator: "equals", value: "returned" }], ["Beta box"]],
    ["a property contains", () => [{ field: "property", category_id: "book", key: "author", operator: "contains", value: "le guin" }], ["Alpha lamp"]],
    ["a number property", () => [{ field: "property", category_id: "lego_set", key: "pieces", operator: "gte", value: "1000" }], ["delta LAMP"]],
    ["a boolean property equals true", () => [{ field: "property", category_id: "lego_set", key: "complete", operator: "equals", value: "true" }], ["Beta box"]],
    ["equals false holds for a blank value", () => [{ field: "property", category_id: "lego_set", key: "complete", operator: "equals", value: "false" }], ["delta LAMP"]],
    ["a blank value is empty", () => [{ field: "property", category_id: "lego_set", key: "complete", operator: "is_empty" }], ["delta LAMP"]],
    ["a date property", () => [{ field: "property", category_id: "book", key: "published_on", operator: "lte", value: "2001-05-01" }], ["Alpha lamp"]],
    [
      "every filter must hold",
      () => [
        { field: "name", operator: "contains", value: "lamp" },
        { field: "category_id", operator: "equals", value: "lego_set" },
      ],
      ["delta LAMP"],
    ],
  ];
  for (const [name, filters, expected] of cases) {
    test(name, async () => assert.deepEqual(await names(filters()), expected));
  }

  test("a write between two equal searches shows in the second", async () => {
    const attic = [{ field: "location_id", operator: "equals", value: String(ids.Attic) }];
    assert.deepEqual(await names(attic), ["Beta box"]);
    const store = running.service.store;
    const gamma = store.items.find({ database_id: db, name: "Gamma" })!;
    store.transaction(() => store.items.update(gamma.id, { location_id: ids.Attic }));
    assert.deepEqual(await names(attic), ["Beta box", "Gamma"]);
    store.transaction(() => store.items.update(gamma.id, { location_id: null }));
    assert.deepEqual(await names(attic), ["Beta box"]);
  });

  test("text and filters combine, and the tag sorts go by number", async () => {
    const answer = await search({ text: "lamp", filters: [{ field: "location_id", operator: "is_not_empty" }], sort: "item_number_desc" });
    assert.deepEqual(answer.json.items.map((item: { name: string }) => item.name), ["Alpha lamp"]);
    const all = await search({ sort: "item_number_desc" });
    assert.deepEqual(all.json.items.map((item: { item_tag: string }) => item.item_tag), ["F-004", "F-003", "F-002", "F-001"]);
  });

  const refused: [string, unknown, string[]][] = [
    ["filters that are no list", { a: 1 }, ["Filters must be a list."]],
    ["more than 50 filters", Array.from({ length: 51 }, () => ({ field: "has_image", operator: "is_empty" })), ["Use at most 50 filters."]],
    [
      "each bad filter, numbered",
      [
        { field: "name", operator: "contains", value: "a" },
        { field: "category_id", operator: "contains", value: "book" },
        "name",
        { field: "colour", operator: "equals", value: "red" },
        { field: "property", category_id: "nope", key: "x", operator: "equals", value: "1" },
        { field: "property", category_id: "book", key: "colour", operator: "equals", value: "1" },
        { field: "name", operator: "like", value: "a" },
      ],
      [
        "Filter 2: Category can't use contains.",
        "Filter 3 must be an object.",
        "Filter 4: colour is not a field that can be filtered.",
        "Filter 5: a property filter needs the id of an existing category.",
        "Filter 6: Book has no property colour.",
        "Filter 7: like is not an operator.",
      ],
    ],
    [
      "values of the wrong form",
      [
        { field: "name", operator: "in", values: [] },
        { field: "cost", operator: "between", values: ["1"] },
        { field: "cost", operator: "equals", value: "1,5" },
        { field: "created_at", operator: "equals", value: "2023-02-29" },
        { field: "created_at", operator: "gte", value: "2024-2-9" },
        { field: "property", category_id: "lego_set", key: "complete", operator: "equals", value: "yes" },
        { field: "location_id", operator: "equals", value: "attic" },
        { field: "name", operator: "contains", value: " " },
      ],
      [
        "Filter 1: Name is any of needs at least one value.",
        "Filter 2: Cost is between needs two values, from and to.",
        "Filter 3: Cost needs numbers written as decimal text, not 1,5.",
        "Filter 4: Created needs real dates written as YYYY-MM-DD, not 2023-02-29.",
        "Filter 5: Created needs real dates written as YYYY-MM-DD, not 2024-2-9.",
        "Filter 6: Construction set -> Complete needs true or false.",
        "Filter 7: Location needs the id of a record, not attic.",
        "Filter 8: Name needs a value.",
      ],
    ],
  ];
  for (const [name, filters, details] of refused) {
    test(`refuses ${name}`, async () => {
      const error = assertErrorBody(await search({ filters }), 422, "validation_failed");
      assert.deepEqual(error.detail.details, details);
    });
  }

  test("the search context lists categories with fields, the ten lists and the tags", async () => {
    const context = (await call(running.url, `/api/v1/databases/${db}/items/search_context`, { token: ada })).json;
    assert.deepEqual(Object.keys(context), [
      "categories", "locations", "conditions", "statuses", "owners", "assignees", "sources", "acquisition_types", "warranty_types", "identifier_types", "tags",
    ]);
    assert.deepEqual(context.categories[0].fields[0], { name: "author", label: "Author", type: "string" });
    assert.deepEqual(context.owners, [{ id: ids.Ada, name: "Ada", type: "self" }]);
    assert.deepEqual(context.tags.map((tag: { name: string }) => tag.name), ["blue", "red"]);
  });

  test("the clock can be moved by test control, and reset brings it back", async () => {
    const moved = await call(running.url, "/__control/clock", { method: "POST", body: { now: "2025-06-16" }, headers: CONTROL });
    assert.equal(moved.status, 200, moved.text);
    assert.deepEqual(await names([{ field: "warranty_status", operator: "equals", value: "recently_expired" }]), ["Alpha lamp", "Beta box"]);
    assertErrorBody(await call(running.url, "/__control/clock", { method: "POST", body: { now: "soon" }, headers: CONTROL }), 422, "validation_failed");
    await call(running.url, "/__control/clock", { method: "POST", body: { now: NOW }, headers: CONTROL });
    assert.deepEqual(await names([{ field: "warranty_status", operator: "equals", value: "recently_expired" }]), ["Beta box"]);
  });
});
