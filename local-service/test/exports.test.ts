import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, beforeEach, describe, test } from "node:test";
import { csvCell } from "../src/exports/items-csv.ts";
import type { RunningService } from "../src/service.ts";
import { assertErrorBody, call, control, desktopToken, start, temporaryFolder } from "./helpers.ts";
import { readZip } from "./zip-reader.ts";

describe("items.csv cells", () => {
  test("quotes what RFC 4180 needs and guards what a spreadsheet would run", () => {
    const cases: [string | number | null, string][] = [
      ["plain", "plain"],
      [42, "42"],
      [null, ""],
      ['say "hi"', '"say ""hi"""'],
      ["a,b", '"a,b"'],
      ["two\r\nlines", '"two\r\nlines"'],
      ["=SUM(A1:A2)", "'=SUM(A1:A2)"],
      ["+1", "'+1"],
      ["-2", "'-2"],
      ["@cmd", "'@cmd"],
      ["\tx", "'\tx"],
      ['=HYPERLINK("x")', `"'=HYPERLINK(""x"")"`],
      ["Ünïcode ☂", "Ünïcode ☂"],
    ];
    for (const [value, cell] of cases) assert.equal(csvCell(value), cell, String(value));
  });
});

describe("exports", () => {
  let running: RunningService;
  let ada: string;
  let ben: string;
  let home = 0;
  const exportsOf = (token = ada) => call(running.url, `/api/v1/databases/${home}/exports`, { token });
  const startExport = (token = ada) => call(running.url, `/api/v1/databases/${home}/exports`, { method: "POST", token });
  async function settled(): Promise<any> {
    await running.service.exportWorker.idle();
    return (await exportsOf()).json.exports[0];
  }

  const cleanups: (() => void)[] = [];
  before(async () => {
    running = await start({ dataDir: temporaryFolder({ after: (fn) => cleanups.push(fn) }) });
  });
  beforeEach(async () => {
    await control(running.url, "/__control/reset");
    ada = await desktopToken(running.url, "ada@example.test");
    ben = await desktopToken(running.url, "ben@example.test");
    home = running.service.store.databases.find({ name: "Ada's home" })!.id;
  });
  after(() => running.close());

  test("only the owner lists and starts exports", async () => {
    assertErrorBody(await exportsOf(ben), 403, "forbidden");
    assertErrorBody(await startExport(ben), 403, "forbidden");
    assert.deepEqual((await exportsOf()).json.exports, []);
  });

  test("one export at a time: held pending, a second start refused, then ready with a zip and a mail", async () => {
    await control(running.url, "/__control/exports", { hold: true });
    const started = await startExport();
    assert.equal(started.status, 201, started.text);
    assert.equal(started.json.export.status, "pending");
    const refused = assertErrorBody(await startExport(), 409, "export_unavailable");
    assert.equal(refused.detail.reason, "active_export_exists");
    assert.equal((await exportsOf()).json.exports[0].status, "pending");

    await control(running.url, "/__control/exports", { release: true });
    const ready = await settled();
    assert.equal(ready.status, "ready");
    assert.match(ready.archive_filename, /^ada-s-home-export-\d{4}-\d\d-\d\d-\d+\.zip$/);
    assert.equal(ready.expires_at - ready.created_at >= 7 * 86400, true);
    const mails = (await control(running.url, "/__control/outbox")).json.mails;
    assert.deepEqual(mails.map((m: { to: string }) => m.to), ["ada@example.test"]);

    const response = await fetch(ready.download_url);
    assert.equal(response.status, 200);
    assert.match(response.headers.get("content-disposition") ?? "", /^attachment; filename="ada-s-home-export/);
    const bytes = Buffer.from(await response.arrayBuffer());
    assert.equal(bytes.length, ready.archive_byte_size);
    const entries = readZip(bytes);
    const csv = entries.get("items.csv")!.toString("utf8");
    const rows = csv.trimEnd().split("\r\n");
    assert.match(rows[0]!, /^item_tag,name,/);
    assert.equal(rows.length - 1, running.service.store.items.count({ database_id: home }));
    for (const name of entries.keys()) assert.match(name, /^(items\.csv|images\/HOME-\d{4}( \(\d+\))?\.\w+|documents\/HOME-\d{4}( \(\d+\))?\.\w+)$/);
  });

  test("a download address with a changed signature, expiry or name answers 404", async () => {
    await startExport();
    const ready = await settled();
    const url = new URL(ready.download_url);
    const changed = (edit: (u: URL) => void) => {
      const copy = new URL(url);
      edit(copy);
      return copy.toString();
    };
    for (const address of [
      changed((u) => u.searchParams.set("signature", "x".repeat(43))),
      changed((u) => u.searchParams.set("expires", String(Number(u.searchParams.get("expires")) + 1))),
      changed((u) => u.searchParams.delete("signature")),
      changed((u) => (u.pathname = u.pathname.replace(/\/[^/]+$/, "/other.zip"))),
    ]) {
      assert.equal((await fetch(address)).status, 404, address);
    }
  });

  test("past its expiry the archive is removed and its address answers 410", async () => {
    await startExport();
    const ready = await settled();
    const storedName = running.service.store.exports.get(ready.id)!.stored_name!;
    const file = path.join(running.service.store.dataDir!, "exports", storedName);
    assert.ok(fs.existsSync(file));
    await control(running.url, "/__control/clock", { now: (ready.expires_at + 60) * 1000 });
    assert.equal((await fetch(ready.download_url)).status, 410);
    const removed = (await exportsOf()).json.exports[0];
    assert.equal(removed.status, "removed");
    assert.equal(removed.download_url, null);
    assert.equal(typeof removed.removed_at, "number");
    await running.service.exportWorker.idle();
    await call(running.url, "/api/v1/user", { token: ada });
    assert.equal(fs.existsSync(file), false);
    assert.equal((await fetch(ready.download_url)).status, 410);
  });

  test("a failed export says why, and a new one may start", async () => {
    await control(running.url, "/__control/exports", { fail: "The disk is full." });
    await startExport();
    const failed = await settled();
    assert.equal(failed.status, "failed");
    assert.equal(failed.failure_message, "The disk is full.");
    assert.equal(failed.download_url, null);
    assert.equal((await startExport()).status, 201);
  });

  test("deleting the database removes its exports and their archives", async () => {
    await startExport();
    const ready = await settled();
    const file = path.join(running.service.store.dataDir!, "exports", running.service.store.exports.get(ready.id)!.stored_name!);
    assert.equal((await call(running.url, `/api/v1/databases/${home}`, { method: "DELETE", token: ada })).status, 204);
    await call(running.url, "/api/v1/user", { token: ada });
    assert.equal(running.service.store.exports.count({ database_id: home }), 0);
    assert.equal(fs.existsSync(file), false);
    assert.equal((await fetch(ready.download_url)).status, 404);
  });
});
