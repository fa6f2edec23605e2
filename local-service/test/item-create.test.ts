import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import Database from "better-sqlite3";
import { MIGRATIONS } from "../src/store/migrations.ts";
import { assertErrorBody, call, desktopToken, start, temporaryFolder } from "./helpers.ts";

describe("item creation and lookups", () => {
  let running: RunningService;
  let token: string;
  let home: number;
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "local-service-test-"));
  before(async () => {
    running = await start({ dataDir: data });
    token = await desktopToken(running.url, "ada@example.test");
    home = running.service.store.databases.find({ name: "Ada's home" })!.id;
  });
  after(async () => {
    await running.close();
    fs.rmSync(data, { recursive: true, force: true });
  });
  const api = (path: string, body?: unknown, method = "POST") => call(running.url, `/api/v1${path}`, { token, method, ...(body === undefined ? {} : { body }) });
  const lookup = (term: unknown, category: unknown) => api(`/databases/${home}/lookups`, { properties: { term, category } });

  test("a lookup's match carries an uploaded cover that a new item can use once", async () => {
    const found = await lookup("9780306406157", "book");
    assert.equal(found.status, 200, found.text);
    const match = found.json.match;
    assert.equal(match.name, "Signals and Noise");
    assert.equal(match.provider, "open_library");
    assert.deepEqual(match.identifiers, [{ type_name: "ISBN", value: "9780306406157" }]);
    assert.ok(match.properties.some((p: { key: string }) => p.key === "author"));
    assert.match(match.image.url, /^data:image\/png;base64,iVBORw0KGgo/);

    const before = running.service.store.databases.get(home)!.next_item_number;
    const made = await api(`/databases/${home}/items`, {
      properties: {
        name: " Signals and Noise ",
        category: { id: "book" },
        properties: match.properties,
        tags: ["favourite", "New tag"],
        location: { id: running.service.store.references.find({ database_id: home, kind: "locations", name: "Attic" })!.id },
        owner: { name: "Charles" },
        images: [{ signed_id: match.image.signed_id, primary: true }],
        notes: "From the lookup.",
      },
    });
    assert.equal(made.status, 201, made.text);
    const item = made.json.item;
    assert.equal(item.name, "Signals and Noise");
    assert.equal(item.item_tag, `HOME-${String(before).padStart(4, "0")}`);
    assert.deepEqual(item.tags.map((t: { name: string }) => t.name), ["favourite", "New tag"]);
    assert.equal(item.location.name, "Attic");
    assert.equal(item.owner.name, "Charles");
    assert.equal(item.images.length, 1);
    assert.equal(running.service.store.databases.get(home)!.next_item_number, before + 1);

    const again = await api(`/databases/${home}/items`, { properties: { name: "Twice", category: { id: "book" }, images: [{ signed_id: match.image.signed_id }] } });
    assert.equal(again.status, 422);
    assert.match(again.json.error.detail.details[0], /already been attached/);
  });

  test("a code the catalogue does not know answers no match", async () => {
    const answer = await lookup("9781111111113", "book");
    assert.equal(answer.status, 200);
    assert.equal(answer.json.match, null);
    const set = await lookup("75192-1", "lego_set");
    assert.equal(set.json.match.name, "Millennium Falcon");
  });

  test("refuses bad lookups and items with one sentence per problem, writing nothing", async () => {
    const cases: [string, unknown, string[]][] = [
      ["lookups", { term: "123", category: "electronics" }, ["Lookups cover books and construction sets only."]],
      ["lookups", { term: "  ", category: "book" }, ["Term can't be blank."]],
      ["items", { category: { id: "book" } }, ["Name can't be blank."]],
      ["items", { name: "x".repeat(201), category: { id: "book" } }, ["Name is too long (maximum is 200 characters)."]],
      ["items", { name: "A", category: { id: "spaceship" } }, ["Category spaceship does not exist."]],
      ["items", { name: "A" }, ["Category must name a category by id."]],
      ["items", { name: "A", category: { id: "book" }, properties: [{ key: "pages", value: "many" }] }, ["Pages must be a number."]],
      ["items", { name: "A", category: { id: "book" }, properties: [{ key: "wheels", value: "4" }] }, ["Book has no field wheels."]],
      ["items", { name: "A", category: { id: "book" }, location: { id: 999999 } }, ["Location 999999 does not exist."]],
    ];
    const count = running.service.store.items.count({ database_id: home });
    for (const [path, body, details] of cases) {
      const answer = await api(`/databases/${home}/${path}`, { properties: body });
      assert.equal(answer.status, 422, JSON.stringify(body));
      assert.deepEqual(answer.json.error.detail.details, details, JSON.stringify(body));
    }
    assert.equal(running.service.store.items.count({ database_id: home }), count);
  });

  describe("item numbers", () => {
    const settings = (properties: Record<string, unknown>) => api(`/databases/${home}`, { properties }, "PATCH");
    const add = (name: string) => api(`/databases/${home}/items`, { properties: { name, category: { id: "book" } } });

    test("first and next numbers stay in the range a number keeps exactly", async () => {
      for (const key of ["first_item_number", "next_item_number"]) {
        const label = key === "first_item_number" ? "First item number" : "Next item number";
        for (const value of [2 ** 53 - 1, 1_000_000_000_000_000]) {
          const refused = await settings({ [key]: value });
          assert.deepEqual(assertErrorBody(refused, 422, "validation_failed").detail.details, [`${label} must be at most 999999999999999.`], `${key} ${value}`);
        }
      }
      assert.equal((await settings({ next_item_number: 999_999_999_999_998, item_number_padding: 4 })).status, 200);
      const last = [await add("Second to last"), await add("Last")];
      assert.deepEqual(last.map((made) => made.json.item?.item_tag), ["HOME-999999999999998", "HOME-999999999999999"]);
      const over = await add("One too many");
      assert.deepEqual(assertErrorBody(over, 422, "validation_failed").detail.details, ["The item numbers of this database are used up: set a lower next item number in its settings."]);
      for (const made of last) assert.equal((await api(`/items/${made.json.item.id}`, undefined, "DELETE")).status, 204);
    });

    test("numbering from a number already used skips the tags items have; the store refuses a second item with a tag", async () => {
      assert.equal((await settings({ next_item_number: 1 })).status, 200);
      const tags = new Set(running.service.store.items.all({ database_id: home }).map((item) => item.item_tag));
      const made = await add("After a renumbering");
      assert.equal(made.status, 201, made.text);
      assert.ok(!tags.has(made.json.item.item_tag), made.json.item.item_tag);
      const copy = await api(`/items/${made.json.item.id}/duplicate`, {});
      assert.equal(copy.status, 201, copy.text);
      assert.ok(!tags.has(copy.json.item.item_tag) && copy.json.item.item_tag !== made.json.item.item_tag, copy.json.item.item_tag);
      const row = running.service.store.items.get(made.json.item.id)!;
      assert.throws(() => running.service.store.items.insert({ ...row, id: running.service.store.nextId() }), /UNIQUE constraint failed: items.database_id, items.item_tag/);
    });

    test("a database that holds one tag twice tells the later item apart when it is opened", async (t) => {
      const folder = temporaryFolder(t);
      const first = await start({ dataDir: folder });
      const database = first.service.store.databases.find({ name: "Ada's home" })!;
      const [a, b] = first.service.store.items.all({ database_id: database.id }, "id");
      await first.close();
      // As an older version left it: the index not yet there, and two items under one tag.
      const db = new Database(path.join(folder, "trovena.sqlite3"));
      db.exec("DROP INDEX items_database_tag");
      db.prepare("UPDATE items SET item_tag = ? WHERE id = ?").run(a!.item_tag, b!.id);
      db.pragma(`user_version = ${MIGRATIONS.length - 1}`);
      db.close();
      const again = await start({ dataDir: folder });
      t.after(() => again.close());
      assert.equal(again.service.store.items.get(a!.id)!.item_tag, a!.item_tag);
      assert.equal(again.service.store.items.get(b!.id)!.item_tag, `${a!.item_tag}-${b!.id}`);
    });
  });
});
