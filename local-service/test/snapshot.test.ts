import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { DATABASE_FILE } from "../src/store/open-store.ts";
import { SNAPSHOT_FILE } from "../src/store/snapshot-import.ts";
import { call, desktopToken, start, temporaryFolder } from "./helpers.ts";

test("a restart keeps every answered write: records, sessions and the id sequence", async (t) => {
  const dataDir = temporaryFolder(t);
  const first = await start({ dataDir });
  const token = await desktopToken(first.url, "cleo@example.test");
  const made: { id: number; name: string }[] = [];
  for (let i = 0; i < 20; i++) {
    const answer = await call(first.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: `Kept ${i}` } } });
    assert.equal(answer.status, 201);
    made.push({ id: answer.json.database.id, name: answer.json.database.name });
  }
  assert.equal((await call(first.url, "/api/v1/user", { method: "PATCH", token, body: { properties: { name: "Cleo D." } } })).status, 200);
  await first.close();

  const stored = fs.readdirSync(dataDir).filter((name) => name.startsWith(DATABASE_FILE));
  const bytes = Buffer.concat(stored.map((name) => fs.readFileSync(path.join(dataDir, name))));
  assert.ok(!bytes.includes(Buffer.from(token)), "the token itself is not stored");

  const second = await start({ dataDir, seed: "demo" });
  t.after(() => second.close());
  const listed = await call(second.url, "/api/v1/databases", { token });
  assert.equal(listed.status, 200, "the token still signs in");
  assert.deepEqual(listed.json.databases.map((d: { id: number; name: string }) => ({ id: d.id, name: d.name })), made);
  assert.equal((await call(second.url, "/api/v1/user", { token })).json.user.name, "Cleo D.");
  const next = await call(second.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: "Later" } } });
  assert.ok(next.json.database.id > made.at(-1)!.id);
});

test("a snapshot of an older version is imported once and kept aside", async (t) => {
  const dataDir = temporaryFolder(t);
  // Written by a service that kept its state as one JSON snapshot.
  const first = await start({ dataDir: null });
  const ada = await desktopToken(first.url, "ada@example.test");
  const home = first.service.store.databases.find({ name: "Ada's home" })!;
  const before = await call(first.url, `/api/v1/databases/${home.id}/items/search`, { method: "POST", token: ada, body: { query: { sort: "item_number_asc" } } });
  const item = await call(first.url, `/api/v1/items/${before.json.items[0].id}`, { token: ada });
  const snapshot = legacySnapshot(first.service.store);
  await first.close();
  fs.writeFileSync(path.join(dataDir, SNAPSHOT_FILE), JSON.stringify(snapshot));
  fs.writeFileSync(path.join(dataDir, `${SNAPSHOT_FILE}.4242.tmp`), "{");

  const second = await start({ dataDir, seed: "demo" });
  const again = await call(second.url, `/api/v1/databases/${home.id}/items/search`, { method: "POST", token: ada, body: { query: { sort: "item_number_asc" } } });
  assert.equal(again.status, 200, "sessions came along");
  assert.deepEqual(again.json, before.json);
  assert.deepEqual((await call(second.url, `/api/v1/items/${item.json.item.id}`, { token: ada })).json, item.json);
  const made = await call(second.url, "/api/v1/databases", { method: "POST", token: ada, body: { properties: { name: "After" } } });
  assert.ok(made.json.database.id >= snapshot.next_id, "the id sequence goes on");
  await second.close();

  assert.deepEqual(fs.readdirSync(dataDir).filter((name) => name.startsWith(SNAPSHOT_FILE)), [`${SNAPSHOT_FILE}.imported`], "stale temporaries are removed");
  const third = await start({ dataDir });
  t.after(() => third.close());
  assert.equal((await call(third.url, "/api/v1/databases", { token: ada })).json.databases.length, 2, "not imported twice");
});

// Written by the previous version of this service: the test seed, then Ada renamed herself,
// made "Garden shed" with a location, and deleted the Attic of her home.
const FIXTURE = new URL("./fixtures/state-v1.json", import.meta.url);
const FIXTURE_TOKEN = "phN4wYVGxqZbFu83wZiBP0zUpAYIiruHueI8CMMCT30";

test("a snapshot written by the previous version imports with its sessions and every write", async (t) => {
  const dataDir = temporaryFolder(t);
  fs.copyFileSync(FIXTURE, path.join(dataDir, SNAPSHOT_FILE));
  const running = await start({ dataDir });
  t.after(() => running.close());
  const token = FIXTURE_TOKEN;
  assert.equal((await call(running.url, "/api/v1/user", { token })).json.user.name, "Ada King");
  const databases = (await call(running.url, "/api/v1/databases", { token })).json.databases;
  assert.deepEqual(databases.map((d: { name: string }) => d.name), ["Ada's home", "Garden shed"]);
  const [home, shed] = databases as { id: number }[];
  const names = async (path: string, member: string) => (await call(running.url, path, { token })).json[member].map((r: { name: string }) => r.name);
  assert.deepEqual(await names(`/api/v1/databases/${shed!.id}/locations`, "locations"), ["Top shelf"]);
  assert.deepEqual(await names(`/api/v1/databases/${home!.id}/locations`, "locations"), ["Living room"]);
  const found = await call(running.url, `/api/v1/databases/${home!.id}/items/search`, { method: "POST", token, body: { query: { text: "favourite", sort: "item_number_asc" } } });
  assert.deepEqual(found.json.items.map((i: { item_tag: string; tags: { name: string }[] }) => [i.item_tag, i.tags.map((tag) => tag.name)]), [["HOME-0001", ["favourite"]]]);
  const book = await call(running.url, `/api/v1/items/${found.json.items[0].id}`, { token });
  assert.equal(book.json.item.acquisition.source.name, "Corner Books");
  assert.deepEqual(book.json.item.identifiers.map((x: { identifier: string }) => x.identifier), ["9780441478125"]);
  const made = await call(running.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: "Next" } } });
  assert.ok(made.json.database.id >= 85, "ids go on after the snapshot's");
});

test("a snapshot that cannot be read stops the start and is left as it was", async (t) => {
  const dataDir = temporaryFolder(t);
  const file = path.join(dataDir, SNAPSHOT_FILE);
  const cases = [
    '{"version": 1, "users": [',
    '{"version": 99}',
    // A membership of a user that does not exist.
    '{"version": 1, "next_id": 9, "databases": [{"id": 1, "name": "A", "item_number_prefix": "", "first_item_number": 1, "next_item_number": 1, "item_number_padding": 4, "created_at": 0}], "memberships": [{"id": 2, "database_id": 1, "user_id": 7, "role": "owner", "created_at": 0}]}',
  ];
  for (const text of cases) {
    fs.writeFileSync(file, text);
    await assert.rejects(start({ dataDir }), (error: Error) => error.message.includes(file));
    assert.equal(fs.readFileSync(file, "utf8"), text);
    fs.rmSync(path.join(dataDir, DATABASE_FILE), { force: true });
  }
});

test("a fresh start seeds again over an existing database", async (t) => {
  const dataDir = temporaryFolder(t);
  const first = await start({ dataDir });
  const token = await desktopToken(first.url, "ada@example.test");
  await call(first.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: "Gone" } } });
  await first.close();
  const second = await start({ dataDir, fresh: true });
  t.after(() => second.close());
  assert.equal((await call(second.url, "/api/v1/user", { token })).status, 401);
  assert.ok(!second.service.store.databases.find({ name: "Gone" }));
});

/** The store's records in the form older versions wrote to state.json. */
function legacySnapshot(store: import("../src/store/store.ts").Store) {
  const reference_lists: Record<string, unknown[]> = {};
  for (const { kind, ...record } of store.references.all()) (reference_lists[kind] ??= []).push(record);
  const items = store.items.all().map(({ item_number: _number, ...row }) => {
    const acquisition = store.acquisitions.get(row.id);
    const tag_ids = store.itemTags.all({ item_id: row.id }, "position").map((link) => link.tag_id);
    return { ...row, tag_ids, acquisition: acquisition ? { ...acquisition, item_id: undefined } : null };
  });
  return {
    version: 1,
    next_id: store.meta("next_id")!,
    users: store.users.all(),
    sessions: store.sessions.all(),
    databases: store.databases.all(),
    memberships: store.memberships.all(),
    passkeys: store.passkeys.all(),
    identities: store.identities.all(),
    reference_lists,
    categories: store.categories.all({}, "position").map(({ position: _position, ...category }) => category),
    tags: store.tags.all(),
    items,
    warranties: store.warranties.all(),
    identifiers: store.identifiers.all(),
    loans: store.loans.all(),
  };
}
