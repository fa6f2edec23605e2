import assert from "node:assert/strict";
import { test } from "node:test";
import type { Store } from "../src/store/store.ts";
import { assertErrorBody, call, desktopToken, start, temporaryFolder } from "./helpers.ts";

// Ways a write can fail once the handler has made its changes.
const FAILURES: { name: string; inject: (store: Store) => void }[] = [
  {
    name: "the write throws before its commit",
    inject: (store) => {
      store.beforeCommit = () => {
        throw new Error("disk I/O error");
      };
    },
  },
  {
    name: "the database refuses the commit itself",
    // A row that breaks a deferred foreign key passes every statement and fails at COMMIT.
    inject: (store) => {
      store.beforeCommit = () => {
        store.db.pragma("defer_foreign_keys = ON");
        store.db.prepare("INSERT INTO sessions (id, user_id, kind, token_sha256, created_at) VALUES (999999, 999999, 'bearer', 'x', 0)").run();
      };
    },
  },
];

for (const failure of FAILURES) {
  test(`a write that fails at commit leaves no trace: ${failure.name}`, async (t) => {
    const dataDir = temporaryFolder(t);
    const running = await start({ dataDir });
    let closed = false;
    t.after(() => (closed ? undefined : running.close()));
    const token = await desktopToken(running.url, "ada@example.test");
    const store = running.service.store;
    const nextId = store.meta("next_id");

    failure.inject(store);
    assertErrorBody(await call(running.url, "/api/v1/user", { method: "PATCH", token, body: { properties: { name: "Changed" } } }), 500, "internal_error");
    failure.inject(store);
    assertErrorBody(await call(running.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: "Half made" } } }), 500, "internal_error");
    store.beforeCommit = null;

    assert.equal((await call(running.url, "/api/v1/user", { token })).json.user.name, "Ada Lovelace");
    assert.deepEqual((await call(running.url, "/api/v1/databases", { token })).json.databases.map((d: { name: string }) => d.name), ["Ada's home"]);
    assert.equal(store.meta("next_id"), nextId, "no id was used up");
    assert.equal(store.references.count({ name: "Active" }), 2, "no starter list was left behind");

    // The next write goes through, and a restart shows the same.
    assert.equal((await call(running.url, "/api/v1/user", { method: "PATCH", token, body: { properties: { name: "Ada L." } } })).status, 200);
    await running.close();
    closed = true;
    const again = await start({ dataDir });
    t.after(() => again.close());
    assert.equal((await call(again.url, "/api/v1/user", { token })).json.user.name, "Ada L.");
    assert.equal(again.service.store.databases.count(), 2);
  });
}
