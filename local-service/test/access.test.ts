import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { assertErrorBody, call, desktopToken, start } from "./helpers.ts";

describe("access rules", () => {
  let running: RunningService;
  let ada: string;
  let ben: string;
  let cleo: string;
  const ids = { home: 0, workshop: 0, workshopItem: 0, homeItem: 0, workshopStatus: 0 };

  before(async () => {
    running = await start();
    ada = await desktopToken(running.url, "ada@example.test");
    ben = await desktopToken(running.url, "ben@example.test");
    cleo = await desktopToken(running.url, "cleo@example.test");
    const store = running.service.store;
    ids.home = store.databases.find({ name: "Ada's home" })!.id;
    ids.workshop = store.databases.find({ name: "Ben's workshop" })!.id;
    ids.workshopItem = store.items.find({ database_id: ids.workshop })!.id;
    ids.homeItem = store.items.find({ database_id: ids.home })!.id;
    ids.workshopStatus = store.references.find({ kind: "statuses", database_id: ids.workshop })!.id;
  });
  after(() => running.close());

  test("each user lists only the databases they belong to, with their role", async () => {
    const roles = async (token: string) =>
      (await call(running.url, "/api/v1/databases", { token })).json.databases.map((d: { name: string; role: string }) => [d.name, d.role]);
    assert.deepEqual(await roles(ada), [["Ada's home", "owner"]]);
    assert.deepEqual(await roles(ben), [["Ada's home", "editor"], ["Ben's workshop", "owner"]]);
    assert.deepEqual(await roles(cleo), []);
  });

  test("another user's database and everything in it answers 404, like an id that does not exist", async () => {
    const requests: [string, string, unknown?][] = [
      ["PATCH", `/databases/${ids.workshop}`, { properties: { name: "Mine" } }],
      ["DELETE", `/databases/${ids.workshop}`],
      ["GET", `/databases/${ids.workshop}/locations`],
      ["POST", `/databases/${ids.workshop}/locations`, { properties: { name: "Mine" } }],
      ["GET", `/databases/${ids.workshop}/tags`],
      ["PATCH", `/statuses/${ids.workshopStatus}`, { properties: { name: "Mine" } }],
      ["PATCH", `/statuses/${ids.workshopStatus}/default`],
      ["DELETE", `/statuses/${ids.workshopStatus}`],
      ["GET", `/items/${ids.workshopItem}`],
      ["POST", `/items/${ids.workshopItem}/render_label`, { properties: { label_profile: { id: "brother_ql_29mm_continuous_29mm" } } }],
    ];
    for (const [method, path, body] of requests) {
      const answer = await call(running.url, `/api/v1${path}`, { method, token: ada, ...(body === undefined ? {} : { body }) });
      assertErrorBody(answer, 404, "not_found");
      const missing = await call(running.url, `/api/v1${path.replace(/\/\d+/, "/999999")}`, { method, token: ada, ...(body === undefined ? {} : { body }) });
      assert.equal(missing.status, 404, `${method} ${path} of a missing id`);
    }
    assert.equal(running.service.store.databases.get(ids.workshop)?.name, "Ben's workshop");
  });

  test("a member who is not the owner may not change or delete the database (403) but may edit its lists", async () => {
    const rename = await call(running.url, `/api/v1/databases/${ids.home}`, { method: "PATCH", token: ben, body: { properties: { name: "Ben's now" } } });
    assert.match(assertErrorBody(rename, 403, "forbidden").detail.message, /owner/);
    assertErrorBody(await call(running.url, `/api/v1/databases/${ids.home}`, { method: "DELETE", token: ben }), 403, "forbidden");
    const location = await call(running.url, `/api/v1/databases/${ids.home}/locations`, { method: "POST", token: ben, body: { properties: { name: "Porch" } } });
    assert.equal(location.status, 201, location.text);
    const item = await call(running.url, `/api/v1/items/${ids.homeItem}`, { token: ben });
    assert.equal(item.status, 200);
  });

  test("the owner changes and deletes the database, and its members lose it", async () => {
    const settings = { name: "Ada's house", item_number_prefix: "", first_item_number: 1, next_item_number: 42, item_number_padding: 6 };
    const answer = await call(running.url, `/api/v1/databases/${ids.home}`, { method: "PATCH", token: ada, body: { properties: settings } });
    assert.equal(answer.status, 200, answer.text);
    assert.deepEqual(answer.json.database, { id: ids.home, role: "owner", ...settings });

    assert.equal((await call(running.url, `/api/v1/databases/${ids.home}`, { method: "DELETE", token: ada })).status, 204);
    assert.deepEqual((await call(running.url, "/api/v1/databases", { token: ben })).json.databases.map((d: { name: string }) => d.name), ["Ben's workshop"]);
    assert.equal((await call(running.url, `/api/v1/items/${ids.homeItem}`, { token: ben })).status, 404);
  });

  test("a new database belongs to its creator, with the starter lists", async () => {
    const answer = await call(running.url, "/api/v1/databases", { method: "POST", token: cleo, body: { properties: { name: "  Family  " } } });
    assert.equal(answer.status, 201, answer.text);
    assert.equal(answer.json.database.name, "Family");
    assert.equal(answer.json.database.role, "owner");
    const statuses = await call(running.url, `/api/v1/databases/${answer.json.database.id}/statuses`, { token: cleo });
    assert.ok(statuses.json.statuses.some((s: { name: string; default: boolean }) => s.name === "Active" && s.default));
    assert.equal((await call(running.url, `/api/v1/databases/${answer.json.database.id}/statuses`, { token: ada })).status, 404);
  });
});
