import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { assertErrorBody, call, desktopToken, start } from "./helpers.ts";

describe("saved item filters", () => {
  let running: RunningService;
  let ada: string;
  let ben: string;
  let cleo: string;
  let home: number;
  before(async () => {
    running = await start();
    ada = await desktopToken(running.url, "ada@example.test");
    ben = await desktopToken(running.url, "ben@example.test");
    cleo = await desktopToken(running.url, "cleo@example.test");
    home = (await call(running.url, "/api/v1/databases", { token: ada })).json.databases[0].id;
  });
  after(() => running.close());

  const definition = { text: " lamp ", filters: [{ field: "name", operator: "contains", value: "a" }], sort: "name_asc" };
  const create = (token: string, properties: unknown) =>
    call(running.url, `/api/v1/databases/${home}/item_filters`, { method: "POST", token, body: { properties } });
  const update = (token: string, id: number, properties: unknown) =>
    call(running.url, `/api/v1/item_filters/${id}`, { method: "PATCH", token, body: { properties } });
  const destroy = (token: string, id: number) => call(running.url, `/api/v1/item_filters/${id}`, { method: "DELETE", token });

  test("any member saves one with its trimmed name; every member lists it", async () => {
    const saved = await create(ben, { name: "  Lamps  ", definition });
    assert.equal(saved.status, 201, saved.text);
    assert.equal(saved.json.item_filter.name, "Lamps");
    assert.deepEqual(saved.json.item_filter.definition, { ...definition, text: "lamp" });
    const listed = (await call(running.url, `/api/v1/databases/${home}/item_filters`, { token: ada })).json.item_filters;
    assert.deepEqual(listed.map((view: { name: string }) => view.name), ["Lamps"]);
  });

  const refused: [string, unknown, string[]][] = [
    ["a blank name", { name: "  ", definition }, ["Name can't be blank."]],
    ["a name too long", { name: "x".repeat(101), definition }, ["Name is too long (maximum is 100 characters)."]],
    ["a name taken, ignoring case", { name: "LAMPS", definition }, ["Name is already taken by another saved filter of this database."]],
    [
      "a definition that would not search",
      { name: "Bad", definition: { sort: "price", filters: [{ field: "cost", operator: "contains", value: "1" }] } },
      ["Sort must be one of name_asc, name_desc, item_number_asc, item_number_desc, created_at_desc, updated_at_desc.", "Filter 1: Cost can't use contains."],
    ],
    ["no definition", { name: "Bad" }, ["Definition must be an object with text, filters and sort."]],
  ];
  for (const [name, properties, details] of refused) {
    test(`refuses ${name}`, async () => {
      assert.deepEqual(assertErrorBody(await create(ada, properties), 422, "validation_failed").detail.details, details);
    });
  }

  test("members a filter does not have are dropped, however deep, on create and update", async () => {
    // Written as text: nested this deep, a value no longer turns into JSON on this side either.
    const deep = '{"deeper":'.repeat(6_000) + '"bottom"' + "}".repeat(6_000);
    const filter = (members: string) => `{"field":"name","operator":"contains","value":"a","note":${deep},${members}}`;
    const body = (filters: string) => `{"properties":{"name":"Deep","definition":{"text":" lamp ","sort":"name_asc","extra":${deep},"filters":[${filters}]}}}`;
    const send = (method: string, path: string, raw: string) => call(running.url, `/api/v1${path}`, { method, token: ada, raw, contentType: "application/json" });
    const saved = await send("POST", `/databases/${home}/item_filters`, body(filter('"values":[]')));
    assert.equal(saved.status, 201, saved.text);
    assert.deepEqual(saved.json.item_filter.definition, { ...definition, text: "lamp", filters: [{ field: "name", operator: "contains", values: [], value: "a" }] });
    const id = saved.json.item_filter.id;
    const changed = await send("PATCH", `/item_filters/${id}`, body(filter('"values":["b"],"key":{"x":1}')));
    assert.equal(changed.status, 200, changed.text);
    assert.deepEqual(changed.json.item_filter.definition.filters, [{ field: "name", operator: "contains", values: ["b"], value: "a" }]);
    const listed = (await call(running.url, `/api/v1/databases/${home}/item_filters`, { token: ben })).json.item_filters;
    assert.deepEqual(listed.find((view: { id: number }) => view.id === id).definition, changed.json.item_filter.definition);
    assert.equal((await destroy(ada, id)).status, 204);
  });

  test("the member who saved it and the owner change it; another member gets 403; an outsider 404", async () => {
    const own = (await create(ada, { name: "Ada's view", definition })).json.item_filter;
    const bens = (await create(ben, { name: "Ben's view", definition })).json.item_filter;
    const forbidden = assertErrorBody(await update(ben, own.id, { definition }), 403, "forbidden");
    assert.equal(forbidden.detail.message, "Only the member who saved this filter or the owner of the database can change it.");
    assertErrorBody(await destroy(ben, own.id), 403, "forbidden");
    assertErrorBody(await update(cleo, own.id, { definition }), 404, "not_found");
    assertErrorBody(await call(running.url, `/api/v1/databases/${home}/item_filters`, { token: cleo }), 404, "not_found");

    const changed = await update(ben, bens.id, { definition: { text: "", filters: [], sort: "name_desc" } });
    assert.equal(changed.status, 200, changed.text);
    assert.deepEqual(changed.json.item_filter.definition, { text: "", filters: [], sort: "name_desc" });
    assert.equal((await update(ada, bens.id, { name: "Ben's view" })).status, 200);
    assert.equal((await destroy(ada, bens.id)).status, 204);
    assert.equal((await destroy(ada, own.id)).status, 204);
    assertErrorBody(await destroy(ada, own.id), 404, "not_found");
  });
});
