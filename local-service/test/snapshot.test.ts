import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { SNAPSHOT_FILE } from "../src/store/store.ts";
import { call, desktopToken, start, temporaryFolder } from "./helpers.ts";

test("the state survives a restart: records, sessions and the id sequence", async (t) => {
  const dataDir = temporaryFolder(t);
  const first = await start({ dataDir });
  const token = await desktopToken(first.url, "cleo@example.test");
  const made = await call(first.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: "Kept" } } });
  assert.equal(made.status, 201);
  await first.close();

  assert.deepEqual(fs.readdirSync(dataDir), [SNAPSHOT_FILE], "no temporary file is left beside the snapshot");
  assert.ok(!JSON.stringify(JSON.parse(fs.readFileSync(path.join(dataDir, SNAPSHOT_FILE), "utf8"))).includes(token), "the token itself is not stored");

  const second = await start({ dataDir, seed: "demo" });
  t.after(() => second.close());
  const listed = await call(second.url, "/api/v1/databases", { token });
  assert.equal(listed.status, 200, "the token still signs in");
  assert.deepEqual(listed.json.databases.map((d: { id: number; name: string }) => [d.id, d.name]), [[made.json.database.id, "Kept"]]);
  const next = await call(second.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: "Later" } } });
  assert.ok(next.json.database.id > made.json.database.id);
});

test("a snapshot that cannot be read stops the start and is left as it was", async (t) => {
  const dataDir = temporaryFolder(t);
  const file = path.join(dataDir, SNAPSHOT_FILE);
  for (const text of ['{"version": 1, "users": [', '{"version": 99}']) {
    fs.writeFileSync(file, text);
    await assert.rejects(start({ dataDir }), (error: Error) => error.message.includes(file));
    assert.equal(fs.readFileSync(file, "utf8"), text);
  }
});

test("a fresh start seeds again over an existing snapshot", async (t) => {
  const dataDir = temporaryFolder(t);
  const first = await start({ dataDir });
  const token = await desktopToken(first.url, "ada@example.test");
  await call(first.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: "Gone" } } });
  await first.close();
  const second = await start({ dataDir, fresh: true });
  t.after(() => second.close());
  assert.equal((await call(second.url, "/api/v1/user", { token })).status, 401);
  assert.ok(!second.service.store.state.databases.some((d) => d.name === "Gone"));
});
