import assert from "node:assert/strict";
import { after, before, beforeEach, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { call, control, desktopToken, start } from "./helpers.ts";

describe("bulk update", () => {
  let running: RunningService;
  let token: string;
  let home: number;
  let ids: Record<string, number>;
  let clock = Date.parse("2026-12-16T10:00:00Z");
  before(async () => {
    running = await start({ now: () => clock });
  });
  beforeEach(async () => {
    await control(running.url, "/__control/reset");
    token = await desktopToken(running.url, "ada@example.test");
    const store = running.service.store;
    home = store.databases.find({ name: "Ada's home" })!.id;
    ids = Object.fromEntries(store.items.all({ database_id: home }).map((item) => [item.name, item.id]));
  });
  after(() => running.close());

  const bulk = (body: unknown) => call(running.url, `/api/v1/databases/${home}/items/bulk_update`, { method: "PATCH", token, body });
  const item = (name: string) => running.service.store.items.get(ids[name]!)!;
  const tagsOf = (name: string) =>
    running.service.store.itemTags.all({ item_id: ids[name]! }).map((row) => running.service.store.tags.get(row.tag_id)!.name).sort();

  test("clears a location, adds a tag, and counts only the items that changed", async () => {
    const all = Object.values(ids);
    const before = item("Espresso machine").updated_at;
    clock += 60_000;
    const answer = await bulk({ item_ids: all, properties: { location: null, tags: { add: ["Garden"] } } });
    assert.equal(answer.status, 200, answer.text);
    assert.equal(answer.json.updated_count, 3);
    assert.equal(item("Lighthouse").location_id, null);
    assert.deepEqual(tagsOf("The Left Hand of Darkness"), ["Garden", "favourite"]);
    assert.ok(item("Espresso machine").updated_at > before);

    // The same again changes nothing.
    const stamp = item("Espresso machine").updated_at;
    clock += 60_000;
    const again = await bulk({ item_ids: all, properties: { location: null, tags: { add: ["garden"] } } });
    assert.equal(again.json.updated_count, 0);
    assert.equal(item("Espresso machine").updated_at, stamp);
  });

  test("a name reuses an entry whatever its case, or creates one", async () => {
    const answer = await bulk({ item_ids: [ids.Lighthouse], properties: { location: { name: "living ROOM" }, owner: { name: "Charles" } } });
    assert.equal(answer.json.updated_count, 1);
    const store = running.service.store;
    assert.equal(store.references.get(item("Lighthouse").location_id!)!.name, "Living room");
    assert.equal(store.references.get(item("Lighthouse").owner_id!)!.name, "Charles");
  });

  test("removing a tag nobody has is ignored", async () => {
    const answer = await bulk({ item_ids: [ids["The Left Hand of Darkness"]], properties: { tags: { remove: ["FAVOURITE", "never"] } } });
    assert.equal(answer.json.updated_count, 1);
    assert.deepEqual(tagsOf("The Left Hand of Darkness"), []);
    assert.equal(running.service.store.tags.find({ database_id: home, name: "never" }), undefined);
  });

  test("refuses bad requests and writes nothing", async () => {
    const workshopItem = running.service.store.items.find({ name: "Cordless drill" })!.id;
    const cases: [unknown, string[]][] = [
      [{ item_ids: [], properties: { location: null } }, ["Item ids must list 1 to 50 items by id."]],
      [{ item_ids: Array.from({ length: 51 }, (_, i) => i + 1), properties: { location: null } }, ["Item ids must list 1 to 50 items by id."]],
      [{ item_ids: [ids.Lighthouse, ids.Lighthouse], properties: { location: null } }, ["Item ids must not repeat."]],
      [{ item_ids: [ids.Lighthouse, workshopItem], properties: { location: null } }, [`Item ${workshopItem} is not in this database.`]],
      [{ item_ids: [ids.Lighthouse], properties: {} }, ["Choose at least one change."]],
      [{ item_ids: [ids.Lighthouse], properties: { tags: { add: ["Garden"], remove: ["garden"] } } }, ["A tag cannot be added and removed in the same bulk update."]],
      [{ item_ids: [ids.Lighthouse], properties: { location: { id: 999999 } } }, ["Location 999999 does not exist."]],
      [{ item_ids: [ids.Lighthouse], properties: { tags: { add: ["x".repeat(51)] } } }, ["Tags must be 50 characters or fewer."]],
      [{ item_ids: [ids.Lighthouse], properties: { tags: { add: ["<img src=x>", "=1+1", "---"] } } }, ["Use letters, numbers, spaces, hyphens or apostrophes."]],
      [{ item_ids: [ids.Lighthouse], properties: { tags: { add: [" "] } } }, ["Enter a tag name."]],
    ];
    for (const [body, details] of cases) {
      const answer = await bulk(body);
      assert.equal(answer.status, 422, JSON.stringify(body));
      assert.deepEqual(answer.json.error.detail.details, details, JSON.stringify(body));
    }
    assert.notEqual(item("Lighthouse").location_id, null);
    assert.equal(running.service.store.tags.find({ database_id: home, name: "Garden" }), undefined);
  });
});
