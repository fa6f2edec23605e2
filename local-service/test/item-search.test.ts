import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { assertErrorBody, call, desktopToken, start } from "./helpers.ts";

describe("item search", () => {
  let running: RunningService;
  let ada: string;
  let home: number;
  let workshop: number;
  before(async () => {
    running = await start();
    ada = await desktopToken(running.url, "ada@example.test");
    const ben = await desktopToken(running.url, "ben@example.test");
    const databases = (await call(running.url, "/api/v1/databases", { token: ben })).json.databases;
    home = databases.find((d: { name: string }) => d.name === "Ada's home").id;
    workshop = databases.find((d: { name: string }) => d.name === "Ben's workshop").id;
  });
  after(() => running.close());

  const search = (db: number, query: unknown) =>
    call(running.url, `/api/v1/databases/${db}/items/search`, { method: "POST", token: ada, body: { query } });

  const cases: [string, Record<string, unknown>, string[], number][] = [
    ["one word matches one item, in any letter case", { text: "LIGHThouse", page: 1, per_page: 2 }, ["Lighthouse"], 1],
    ["every word must match", { text: "left darkness" }, ["The Left Hand of Darkness"], 1],
    ["a tag name matches its items", { text: "favourite" }, ["The Left Hand of Darkness"], 1],
    ["no text lists every item, newest first by default", { page: 1, per_page: 2 }, ["Espresso machine", "Lighthouse"], 3],
    ["a later page holds the rest", { text: " ", page: 2, per_page: 2 }, ["The Left Hand of Darkness"], 3],
    ["sorted by name", { text: "", sort: "name_asc" }, ["Espresso machine", "Lighthouse", "The Left Hand of Darkness"], 3],
    ["nothing matches", { text: "zeppelin" }, [], 0],
  ];
  for (const [name, query, names, total] of cases) {
    test(name, async () => {
      const answer = await search(home, query);
      assert.equal(answer.status, 200, answer.text);
      assert.deepEqual(answer.json.items.map((i: { name: string }) => i.name), names);
      assert.equal(answer.json.total_count, total);
    });
  }

  test("a result row carries the item's summary", async () => {
    const [row] = (await search(home, { text: "lighthouse" })).json.items;
    assert.equal(row.item_tag, "HOME-0002");
    assert.deepEqual(row.location, { id: row.location.id, name: "Attic" });
    assert.equal(row.category.id, "lego_set");
    assert.equal(typeof row.created_at, "number");
  });

  test("another user's database is not found, and a bad query is refused with every problem", async () => {
    assertErrorBody(await search(workshop, { text: "" }), 404, "not_found");
    const refused = assertErrorBody(await search(home, { sort: "price", per_page: 0, filters: [{ field: "name" }] }), 422, "validation_failed");
    assert.equal(refused.detail.details.length, 3);
  });
});
