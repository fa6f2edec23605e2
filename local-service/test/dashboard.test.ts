import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { call, desktopToken, start } from "./helpers.ts";

describe("statistics and active loans", () => {
  let running: RunningService;
  let ada: string;
  let cleo: string;
  let home: number;
  let overview: number;
  before(async () => {
    running = await start({ seed: "dashboard", now: () => Date.parse("2026-12-16T10:00:00Z") });
    ada = await desktopToken(running.url, "ada@example.test");
    cleo = await desktopToken(running.url, "cleo@example.test");
    home = running.service.store.databases.find({ name: "Ada's home" })!.id;
    overview = running.service.store.databases.find({ name: "Ada's overview" })!.id;
  });
  after(() => running.close());
  const api = (path: string, token = ada) => call(running.url, `/api/v1${path}`, { token });

  test("stats count every bucket, most items first, then by name", async () => {
    const { status, json } = await api(`/databases/${home}/stats`);
    assert.equal(status, 200);
    const names = (list: { name: string; count: number }[]) => list.map((b) => `${b.name} ${b.count}`);
    assert.equal(json.stats.total, 3);
    assert.deepEqual(names(json.stats.by_category), ["Book 1", "Construction set 1", "Electronics 1"]);
    assert.deepEqual(names(json.stats.by_location), ["Attic 1", "Living room 1", "None 1"]);
    assert.deepEqual(json.stats.by_location.at(-1), { id: "none", name: "None", count: 1 });
    assert.deepEqual(names(json.stats.by_assignee), ["None 2", "Kitchen 1"]);
  });

  test("the overview seed has items without a category and more than five categories", async () => {
    const { json } = await api(`/databases/${overview}/stats`);
    const ids = json.stats.by_category.map((b: { id: string }) => b.id);
    assert.ok(ids.includes("uncategorised"));
    assert.equal(ids.filter((id: string) => id !== "uncategorised").length, 7);
  });

  test("active loans come oldest first with their item and borrower", async () => {
    const { status, json } = await api(`/databases/${overview}/loans/active`);
    assert.equal(status, 200);
    assert.deepEqual(
      json.loans.map((l: { item: { name: string }; borrower: { name: string }; loaned_on: string }) => `${l.loaned_on} ${l.item.name} ${l.borrower.name}`),
      ["2025-08-03 Orchard pruning saw Ben", "2026-10-02 Hedge trimmer Cleo", "2026-11-06 Dune Dev", "2026-12-06 Emma Eli", "2026-12-15 Persuasion Fay", "2026-12-16 Walden Gus"],
    );
  });

  test("someone who is no member sees neither", async () => {
    for (const path of [`/databases/${home}/stats`, `/databases/${home}/loans/active`]) assert.equal((await api(path, cleo)).status, 404, path);
  });
});
