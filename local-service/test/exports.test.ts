import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, beforeEach, describe, test } from "node:test";
import { parse } from "csv-parse/sync";
import { csvCell } from "../src/exports/items-csv.ts";
import type { RunningService } from "../src/service.ts";
import { DATABASE_FILE } from "../src/store/open-store.ts";
import { swatchPng } from "../src/store/seed-files.ts";
import { Store } from "../src/store/store.ts";
import { storeUpload } from "../src/store/uploads.ts";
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
    for (const name of entries.keys()) assert.match(name, /^((items|identifiers|warranties|loans|files)\.csv|images\/HOME-\d{4}( \(\d+\))?\.\w+|documents\/HOME-\d{4}( \(\d+\))?\.\w+)$/);
  });

  test("the archive is a full copy: every record of every item, as the database holds it", async () => {
    const store = running.service.store;
    const itemId = (tag: string) => store.items.find({ database_id: home, item_tag: tag })!.id;
    // What the test seed leaves empty: an acquisition reference and notes, a returned loan, files.
    store.transaction(() => {
      store.acquisitions.update(itemId("HOME-0001"), { reference: "INV-2023-0502", notes: "Signed, first page." });
      const ben = store.references.find({ database_id: home, kind: "borrowers", name: "Ben" })!.id;
      store.loans.insert({ id: store.nextId(), item_id: itemId("HOME-0001"), borrower_id: ben, loaned_on: "2023-06-01", returned_on: "2023-07-15", notes: "Back, a little worn." });
      const add = (kind: "image" | "document", filename: string, contentType: string, bytes: Buffer) =>
        storeUpload(store, { database_id: home, user_id: null, kind, filename, content_type: contentType, bytes, now: running.service.nowSeconds() });
      const front = add("image", "front.png", "image/png", swatchPng(4, 3, [0, 0, 0], [255, 255, 255]));
      const back = add("image", "back.png", "image/png", swatchPng(3, 4, [9, 9, 9], [200, 200, 200]));
      const manual = add("document", "Espresso manual.pdf", "application/pdf", Buffer.from("%PDF-1.4 manual"));
      const image = (upload: typeof front, primary: boolean) => ({ id: store.nextId(), primary, upload_id: upload.id, url: "", medium_url: "", thumb_url: "", filename: upload.filename });
      store.items.update(itemId("HOME-0003"), {
        images: [image(front, false), image(back, true)],
        documents: [{ id: store.nextId(), upload_id: manual.id, filename: manual.filename, content_type: manual.content_type, byte_size: manual.byte_size, url: "" }],
      });
    });

    await startExport();
    const ready = await settled();
    assert.equal(ready.status, "ready", ready.failure_message);
    const entries = readZip(Buffer.from(await (await fetch(ready.download_url)).arrayBuffer()));
    const table = (name: string): Record<string, string>[] => {
      const bytes = entries.get(name);
      assert.ok(bytes, `${name} is in the archive`);
      return parse(bytes.toString("utf8"), { columns: true });
    };
    /** What the database holds, read by SQL of its own, with references by name. */
    const query = (sql: string) => store.db.prepare(sql).all(home) as Record<string, string | number | null>[];
    const text = (rows: Record<string, string | number | null>[]) => rows.map((row) => Object.fromEntries(Object.entries(row).map(([k, v]) => [k, v === null ? "" : String(v)])));

    const items = table("items.csv");
    assert.deepEqual(Object.keys(items[0]!).slice(0, 20), [
      "item_tag", "name", "sub_text", "category", "status", "condition", "location", "owner", "assignee",
      "tags", "notes", "properties", "acquisition_type", "source", "acquired_on", "cost", "images", "documents",
      "created_at", "updated_at",
    ]);
    assert.deepEqual(
      items.map((row) => ({ item_tag: row.item_tag, reference: row.acquisition_reference, notes: row.acquisition_notes })),
      text(query(`SELECT items.item_tag, a.reference, a.notes FROM items LEFT JOIN acquisitions AS a ON a.item_id = items.id
                  WHERE items.database_id = ? ORDER BY items.item_number`)),
    );
    assert.equal(items.find((row) => row.item_tag === "HOME-0001")!.acquisition_reference, "INV-2023-0502");

    const identifiers = table("identifiers.csv");
    assert.deepEqual(identifiers, text(query(`SELECT items.item_tag, t.name AS identifier_type, x.identifier FROM identifiers AS x
      JOIN items ON items.id = x.item_id LEFT JOIN reference_entries AS t ON t.id = x.identifier_type_id WHERE items.database_id = ? ORDER BY items.item_number, x.id`)));
    assert.deepEqual(identifiers.filter((row) => row.item_tag === "HOME-0001"), [{ item_tag: "HOME-0001", identifier_type: "ISBN", identifier: "9780441478125" }]);

    const warranties = table("warranties.csv");
    assert.deepEqual(warranties, text(query(`SELECT items.item_tag, t.name AS warranty_type, w.expires_on, w.cost, w.notes FROM warranties AS w
      JOIN items ON items.id = w.item_id LEFT JOIN reference_entries AS t ON t.id = w.warranty_type_id WHERE items.database_id = ? ORDER BY items.item_number, w.id`)));
    assert.deepEqual(warranties.filter((row) => row.item_tag === "HOME-0003"), [{ item_tag: "HOME-0003", warranty_type: "Manufacturer", expires_on: "2030-01-31", cost: "", notes: "" }]);

    const loans = table("loans.csv");
    assert.deepEqual(loans, text(query(`SELECT items.item_tag, b.name AS borrower, l.loaned_on, l.returned_on, l.notes FROM loans AS l
      JOIN items ON items.id = l.item_id LEFT JOIN reference_entries AS b ON b.id = l.borrower_id WHERE items.database_id = ? ORDER BY items.item_number, l.id`)));
    assert.deepEqual(loans.filter((row) => row.item_tag !== "HOME-0001"), [{ item_tag: "HOME-0002", borrower: "Ben", loaned_on: "2023-11-01", returned_on: "", notes: "" }]);
    assert.equal(loans.find((row) => row.item_tag === "HOME-0001")!.returned_on, "2023-07-15");

    // Every attached file with its own name and its place in the archive, which holds its bytes.
    assert.deepEqual(table("files.csv"), [
      { item_tag: "HOME-0003", kind: "image", path: "images/HOME-0003.png", filename: "front.png", content_type: "image/png", byte_size: String(entries.get("images/HOME-0003.png")?.length), primary: "false" },
      { item_tag: "HOME-0003", kind: "image", path: "images/HOME-0003 (2).png", filename: "back.png", content_type: "image/png", byte_size: String(entries.get("images/HOME-0003 (2).png")?.length), primary: "true" },
      { item_tag: "HOME-0003", kind: "document", path: "documents/HOME-0003.pdf", filename: "Espresso manual.pdf", content_type: "application/pdf", byte_size: "15", primary: "" },
    ]);
    assert.equal(entries.get("documents/HOME-0003.pdf")?.toString(), "%PDF-1.4 manual");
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

describe("the export worker", () => {
  /** An export held by the worker: still pending (`hold`), or taken and being built (`hold_build`). */
  async function startedExport(t: { after: (fn: () => void) => void }, hold: "hold" | "hold_build" = "hold_build") {
    const dataDir = temporaryFolder(t);
    const running = await start({ dataDir });
    const token = await desktopToken(running.url, "ada@example.test");
    const home = running.service.store.databases.find({ name: "Ada's home" })!.id;
    await control(running.url, "/__control/exports", { [hold]: true });
    const started = await call(running.url, `/api/v1/databases/${home}/exports`, { method: "POST", token });
    assert.equal(started.status, 201, started.text);
    const id: number = started.json.export.id;
    const store = running.service.store;
    const held = hold === "hold" ? "pending" : "generating";
    while (store.exports.get(id)!.status !== held) await new Promise((resolve) => setImmediate(resolve));
    return { running, dataDir, store, id, token, home };
  }

  test("closing the service waits for the export being built, which is then ready", async (t) => {
    const { running, dataDir, id } = await startedExport(t);
    await running.close();
    const store = Store.connect(path.join(dataDir, DATABASE_FILE), dataDir);
    t.after(() => store.close());
    const record = store.exports.get(id)!;
    assert.equal(record.status, "ready", record.failure_message ?? "");
    assert.ok(fs.existsSync(path.join(dataDir, "exports", record.stored_name!)));
  });

  const failures: [string, "hold" | "hold_build", RegExp][] = [
    ["as it is taken", "hold", /^The export could not be started: disk I\/O error$/],
    ["as its archive is recorded", "hold_build", /^The export could not be recorded: disk I\/O error$/],
  ];
  for (const [when, hold, message] of failures) {
    test(`a store failure ${when} marks the export failed, and the service goes on`, async (t) => {
      const { running, store, id, token, home } = await startedExport(t, hold);
      t.after(() => running.close());
      failNextCommit(store, "disk I/O error");
      running.service.exportWorker.release();
      await running.service.exportWorker.idle();
      const record = store.exports.get(id)!;
      assert.equal(record.status, "failed");
      assert.match(record.failure_message ?? "", message);
      const next = await call(running.url, `/api/v1/databases/${home}/exports`, { method: "POST", token });
      assert.equal(next.status, 201, next.text);
    });
  }
});

/** The store's next request fails as it commits, and rolls back. */
function failNextCommit(store: Store, message: string): void {
  store.beforeCommit = () => {
    store.beforeCommit = null;
    throw new Error(message);
  };
}
