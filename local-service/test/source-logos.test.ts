import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { swatchPng } from "../src/store/seed-files.ts";
import { assertErrorBody, call, desktopToken, start } from "./helpers.ts";

const PNG = swatchPng(4, 3, [0, 0, 0], [255, 255, 255]);
const SVG = Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script></svg>');
const SENTENCE = "Logo must be the signed id of an image uploaded to this database.";

describe("source logos", () => {
  let running: RunningService;
  let ada: string;
  let ben: string;
  let home: number;
  let workshop: number;
  before(async () => {
    running = await start();
    ada = await desktopToken(running.url, "ada@example.test");
    ben = await desktopToken(running.url, "ben@example.test");
    home = running.service.store.databases.find({ name: "Ada's home" })!.id;
    workshop = running.service.store.databases.find({ name: "Ben's workshop" })!.id;
  });
  after(() => running.close());

  const api = (path: string, options: Parameters<typeof call>[2] = {}) => call(running.url, `/api/v1${path}`, { token: ada, ...options });
  async function uploadTo(db: number, filename: string, contentType: string, bytes: Buffer, token = ada): Promise<string> {
    const answer = await call(running.url, `/api/v1/databases/${db}/uploads`, {
      method: "POST",
      token,
      body: { file: { filename, content_type: contentType, data: bytes.toString("base64") } },
    });
    assert.equal(answer.status, 201, answer.text);
    return answer.json.upload.signed_id;
  }
  const createSource = (properties: Record<string, unknown>) => api(`/databases/${home}/sources`, { method: "POST", body: { properties } });

  test("a logo uploaded to the database is served from the source's logo_url, never as a page", async () => {
    for (const [filename, type, bytes] of [["shop.png", "image/png", PNG], ["shop.svg", "image/svg+xml", SVG]] as const) {
      const signedId = await uploadTo(home, filename, type, bytes);
      const created = await createSource({ name: `Shop ${filename}`, logo: signedId });
      assert.equal(created.status, 201, created.text);
      const logoUrl: string = created.json.source.logo_url;
      assert.ok(logoUrl.startsWith(`${running.service.authOrigin()}/files/`), logoUrl);
      const listed = (await api(`/databases/${home}/sources`)).json.sources.find((s: { id: number }) => s.id === created.json.source.id);
      assert.equal(listed.logo_url, logoUrl);
      const served = await fetch(logoUrl);
      assert.equal(served.status, 200);
      assert.equal(served.headers.get("content-type"), type);
      assert.equal(served.headers.get("x-content-type-options"), "nosniff");
      assert.match(served.headers.get("content-security-policy") ?? "", /sandbox/);
      assert.deepEqual(Buffer.from(await served.arrayBuffer()), bytes);
    }
  });

  const refusals: [string, () => Promise<unknown>][] = [
    ["a number", async () => 7],
    ["an empty text", async () => ""],
    ["an unknown signed id", async () => "no-such-upload"],
    ["an upload of another database", () => uploadTo(workshop, "w.png", "image/png", PNG, ben)],
    ["a document upload", async () => {
      const answer = await api(`/databases/${home}/document_uploads`, {
        method: "POST",
        body: { file: { filename: "a.txt", content_type: "text/plain", data: Buffer.from("hi").toString("base64") } },
      });
      return answer.json.upload.signed_id;
    }],
  ];
  for (const [what, logo] of refusals) {
    test(`a logo naming ${what} is refused and nothing is created`, async () => {
      const before = (await api(`/databases/${home}/sources`)).json.sources.length;
      const answer = await createSource({ name: `Refused ${what}`, logo: await logo() });
      assert.deepEqual(assertErrorBody(answer, 422, "validation_failed").detail.details, [SENTENCE]);
      assert.equal((await api(`/databases/${home}/sources`)).json.sources.length, before);
    });
  }

  test("a signed id serves one write; a refused write does not use it up", async () => {
    const signedId = await uploadTo(home, "once.png", "image/png", PNG);
    const taken = await createSource({ name: "Corner Books", logo: signedId });
    assert.deepEqual(assertErrorBody(taken, 422, "validation_failed").detail.details, ["Name has already been taken."]);
    assert.equal((await createSource({ name: "Once", logo: signedId })).status, 201);
    const again = await createSource({ name: "Twice", logo: signedId });
    assert.deepEqual(assertErrorBody(again, 422, "validation_failed").detail.details, [SENTENCE]);
  });

  test("an update without logo keeps it, a new signed id replaces it, null removes it and its address stops working", async () => {
    const first = await uploadTo(home, "first.png", "image/png", PNG);
    const source = (await createSource({ name: "Replaced", logo: first })).json.source;
    const kept = await api(`/sources/${source.id}`, { method: "PATCH", body: { properties: { name: "Replaced", type: "friend" } } });
    assert.equal(kept.json.source.logo_url, source.logo_url);
    const second = await uploadTo(home, "second.png", "image/png", PNG);
    const replaced = await api(`/sources/${source.id}`, { method: "PATCH", body: { properties: { logo: second } } });
    assert.notEqual(replaced.json.source.logo_url, source.logo_url);
    assert.equal((await fetch(source.logo_url)).status, 404, "the old logo is no longer served");
    const removed = await api(`/sources/${source.id}`, { method: "PATCH", body: { properties: { logo: null } } });
    assert.equal(removed.json.source.logo_url, null);
    assert.equal((await fetch(replaced.json.source.logo_url)).status, 404);
  });
});
