import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { assertErrorBody, call, control, desktopToken, start, temporaryFolder, WEBSITE, type CallOptions } from "./helpers.ts";

describe("reference lists", () => {
  let running: RunningService;
  let token: string;
  let home: number;
  before(async () => {
    running = await start();
    token = await desktopToken(running.url, "ada@example.test");
    home = running.service.store.databases.find({ name: "Ada's home" })!.id;
  });
  after(() => running.close());

  const api = (path: string, options: Parameters<typeof call>[2] = {}) => call(running.url, `/api/v1${path}`, { token, ...options });

  // list key -> the members every record carries besides id and name
  const lists: [string, string[]][] = [
    ["locations", ["default", "items_count"]],
    ["conditions", ["default", "items_count"]],
    ["statuses", ["default", "items_count"]],
    ["owners", ["type", "default", "items_count"]],
    ["assignees", ["type", "items_count"]],
    ["sources", ["type", "logo_url", "acquisitions_count"]],
    ["borrowers", []],
    ["acquisition_types", ["acquisitions_count"]],
    ["warranty_types", ["warranties_count"]],
    ["identifier_types", ["identifiers_count"]],
  ];
  test("the ten lists answer under their plural with their counts and defaults", async () => {
    for (const [key, members] of lists) {
      const answer = await api(`/databases/${home}/${key}`);
      assert.equal(answer.status, 200, key);
      assert.deepEqual(Object.keys(answer.json), [key]);
      assert.ok(answer.json[key].length > 0, key);
      for (const record of answer.json[key]) assert.deepEqual(Object.keys(record).sort(), ["id", "name", ...members].sort(), key);
    }
    const counts = (await api(`/databases/${home}/locations`)).json.locations.map((l: { name: string; items_count: number }) => [l.name, l.items_count]);
    assert.deepEqual(counts, [["Attic", 1], ["Living room", 1]]);
  });

  test("making an entry the default takes the flag from the previous one; clearing leaves none", async () => {
    const attic = running.service.store.references.find({ kind: "locations", name: "Attic" })!;
    const defaults = async () => (await api(`/databases/${home}/locations`)).json.locations.filter((l: { default: boolean }) => l.default).map((l: { name: string }) => l.name);
    assert.equal((await api(`/locations/${attic.id}/default`, { method: "PATCH" })).status, 204);
    assert.deepEqual(await defaults(), ["Attic"]);
    assert.equal((await api(`/locations/${attic.id}/default`, { method: "DELETE" })).status, 204);
    assert.deepEqual(await defaults(), []);
    assert.equal((await api(`/borrowers/${attic.id}/default`, { method: "PATCH" })).status, 404, "lists without defaults have no default path");
  });

  test("create and update check name and type", async () => {
    const created = await api(`/databases/${home}/owners`, { method: "POST", body: { properties: { name: " Grace ", type: "partner" } } });
    assert.equal(created.status, 201, created.text);
    assert.deepEqual(created.json.owner, { id: created.json.owner.id, name: "Grace", type: "partner", default: false, items_count: 0 });
    const cleared = await api(`/owners/${created.json.owner.id}`, { method: "PATCH", body: { properties: { name: "Grace", type: null } } });
    assert.equal(cleared.json.owner.type, null);

    const refused: [unknown, string][] = [
      [{ name: "ada" }, "Name has already been taken."],
      [{ name: "" }, "Name can't be blank."],
      [{ name: "X".repeat(101) }, "Name is too long (maximum is 100 characters)."],
      [{ name: "Hal", type: "robot" }, "Type must be one of self, partner, child, parent, employer, joint_ownership."],
    ];
    for (const [properties, message] of refused) {
      const answer = await api(`/databases/${home}/owners`, { method: "POST", body: { properties } });
      assert.deepEqual(assertErrorBody(answer, 422, "validation_failed").detail.details, [message]);
    }
  });

  test("deleting an entry detaches the items that used it; a warranty type in use is kept", async () => {
    const living = running.service.store.references.find({ kind: "locations", name: "Living room" })!;
    const book = running.service.store.items.find({ location_id: living.id })!;
    assert.equal((await api(`/locations/${living.id}`, { method: "DELETE" })).status, 204);
    assert.equal((await api(`/items/${book.id}`)).json.item.location, null);

    const manufacturer = running.service.store.references.find({ kind: "warranty_types", name: "Manufacturer", database_id: home })!;
    assertErrorBody(await api(`/warranty_types/${manufacturer.id}`, { method: "DELETE" }), 422, "validation_failed");
    assert.equal((await api(`/databases/${home}/warranty_types`)).json.warranty_types.find((w: { id: number }) => w.id === manufacturer.id)?.warranties_count, 1);
  });

  test("a borrower with an item out is kept; once it is back, deleting the borrower keeps the loan's history", async () => {
    const store = running.service.store;
    const ben = store.references.find({ kind: "borrowers", name: "Ben", database_id: home })!;
    const loan = store.loans.find({ borrower_id: ben.id })!;
    const refused = assertErrorBody(await api(`/borrowers/${ben.id}`, { method: "DELETE" }), 422, "validation_failed");
    assert.deepEqual(refused.detail.details, ["This borrower still has an item on loan. Mark it as returned first."]);
    store.loans.update(loan.id, { returned_on: "2023-12-01" });
    assert.equal((await api(`/borrowers/${ben.id}`, { method: "DELETE" })).status, 204);
    assert.deepEqual(store.loans.find({ id: loan.id }), { ...loan, borrower_id: null, returned_on: "2023-12-01" });
  });
});

describe("label profiles and label PDFs", () => {
  let running: RunningService;
  let token: string;
  let item: { id: number; item_tag: string; name: string };
  before(async () => {
    running = await start();
    token = await desktopToken(running.url, "ada@example.test");
    item = running.service.store.items.find({ name: "The Left Hand of Darkness" })!;
  });
  after(() => running.close());

  test("the four built-in label profiles are offered", async () => {
    const answer = await call(running.url, "/api/v1/label_profiles", { token });
    assert.deepEqual(answer.json.label_profiles.map((p: { id: string }) => p.id).sort(), [
      "brother_ql_17mm_54mm_die_cut",
      "brother_ql_29mm_continuous_15mm",
      "brother_ql_29mm_continuous_29mm",
      "brother_ql_50mm_continuous_18mm",
    ]);
    for (const p of answer.json.label_profiles) assert.ok(p.name && p.label_width_mm > 0 && p.label_height_mm > 0);
  });

  test("every profile renders a one-page PDF of its size with the item's tag and name", async (t) => {
    const folder = temporaryFolder(t);
    const profiles = (await call(running.url, "/api/v1/label_profiles", { token })).json.label_profiles;
    for (const profile of profiles) {
      const answer = await call(running.url, `/api/v1/items/${item.id}/render_label`, { method: "POST", token, body: { properties: { label_profile: { id: profile.id } } } });
      assert.equal(answer.status, 200, answer.text);
      const { payload_base64, payload_format, filename } = answer.json.label;
      assert.equal(payload_format, "application/pdf");
      assert.match(filename, /\.pdf$/);
      assert.match(payload_base64, /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/, "standard padded base64");
      const pdf = Buffer.from(payload_base64, "base64");
      assert.equal(pdf.subarray(0, 5).toString("latin1"), "%PDF-");
      const file = path.join(folder, `${profile.id}.pdf`);
      fs.writeFileSync(file, pdf);
      // Ghostscript reads it like any printer pipeline would: page count, page size, then its text.
      const info = execFileSync("gs", ["-q", "-dNODISPLAY", "-dNOSAFER", `-sFile=${file}`, "-c", "File (r) file runpdfbegin pdfpagecount = 1 pdfgetpage /MediaBox pget pop == quit"], { encoding: "utf8" });
      const [pages, box] = info.trim().split("\n");
      assert.equal(pages, "1", profile.id);
      const [, , width, height] = (box ?? "").replace(/[[\]]/g, "").trim().split(/\s+/).map(Number);
      assert.ok(Math.abs((width as number) - (profile.label_width_mm * 72) / 25.4) < 0.1, `${profile.id} width ${box}`);
      assert.ok(Math.abs((height as number) - (profile.label_height_mm * 72) / 25.4) < 0.1, `${profile.id} height ${box}`);
      const text = execFileSync("gs", ["-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-", file], { encoding: "utf8" }).replace(/\s+/g, " ");
      assert.ok(text.includes(item.item_tag), `${profile.id}: ${text}`);
      assert.ok(text.includes(item.name) || text.replace(/ /g, "").includes(item.name.replace(/ /g, "")), `${profile.id}: ${text}`);
    }
  });

  test("an unknown or missing label profile is a validation error", async () => {
    for (const properties of [{ label_profile: { id: "brother_ql_62mm" } }, {}]) {
      const answer = await call(running.url, `/api/v1/items/${item.id}/render_label`, { method: "POST", token, body: { properties } });
      assertErrorBody(answer, 422, "validation_failed");
    }
  });
});

describe("user, passkeys and linked accounts", () => {
  let running: RunningService;
  let ada: string;
  let ben: string;
  before(async () => {
    running = await start();
    ada = await desktopToken(running.url, "ada@example.test");
    ben = await desktopToken(running.url, "ben@example.test");
  });
  after(() => running.close());

  test("the user's name is saved trimmed; a blank name is refused", async () => {
    const saved = await call(running.url, "/api/v1/user", { method: "PATCH", token: ada, body: { properties: { name: "  Ada King  " } } });
    assert.deepEqual(saved.json.user, { id: 1, name: "Ada King", email: "ada@example.test" });
    assertErrorBody(await call(running.url, "/api/v1/user", { method: "PATCH", token: ada, body: { properties: { name: "  " } } }), 422, "validation_failed");
  });

  const credentialFor = (challenge: string, id = "cred-1") =>
    JSON.stringify({
      id,
      rawId: id,
      type: "public-key",
      authenticatorAttachment: "platform",
      clientExtensionResults: {},
      response: {
        clientDataJSON: Buffer.from(JSON.stringify({ type: "webauthn.create", challenge, origin: "http://127.0.0.1:4173" })).toString("base64url"),
        attestationObject: "o2NmbXRkbm9uZQ",
        transports: ["internal"],
      },
    });

  test("a passkey is stored when its credential answers the registration's challenge", async () => {
    const started = await call(running.url, "/api/v1/passkeys/register/start", { method: "POST", token: ada });
    assert.equal(started.status, 200, started.text);
    const options = JSON.parse(started.json.challenge.options);
    assert.match(options.challenge, /^[A-Za-z0-9_-]{43}$/);
    assert.equal(options.user.name, "ada@example.test");

    const wrong = await call(running.url, "/api/v1/passkeys/register/complete", {
      method: "POST",
      token: ada,
      body: { properties: { name: "Laptop", challenge_token: started.json.challenge.challenge_token, credential: credentialFor("another-challenge") } },
    });
    assertErrorBody(wrong, 422, "validation_failed");

    const again = (await call(running.url, "/api/v1/passkeys/register/start", { method: "POST", token: ada })).json.challenge;
    const done = await call(running.url, "/api/v1/passkeys/register/complete", {
      method: "POST",
      token: ada,
      body: { properties: { name: " Laptop ", challenge_token: again.challenge_token, credential: credentialFor(JSON.parse(again.options).challenge) } },
    });
    assert.equal(done.status, 201, done.text);
    assert.equal(done.json.passkey.name, "Laptop");
    const listed = (await call(running.url, "/api/v1/passkeys", { token: ada })).json.passkeys;
    assert.deepEqual(listed.map((p: { name: string }) => p.name), ["Laptop"]);
    const excluded = JSON.parse((await call(running.url, "/api/v1/passkeys/register/start", { method: "POST", token: ada })).json.challenge.options).excludeCredentials;
    assert.deepEqual(excluded, [{ type: "public-key", id: "cred-1", transports: ["internal"] }]);

    assertErrorBody(await call(running.url, `/api/v1/passkeys/${listed[0].id}`, { method: "DELETE", token: ben }), 404, "not_found");
    assert.equal((await call(running.url, `/api/v1/passkeys/${listed[0].id}`, { method: "DELETE", token: ada })).status, 204);
    assert.deepEqual((await call(running.url, "/api/v1/passkeys", { token: ada })).json.passkeys, []);
  });

  test("linked accounts are listed and unlinked by their own user only", async () => {
    const identities = (await call(running.url, "/api/v1/identities", { token: ada })).json.identities;
    assert.deepEqual(identities.map((i: { provider: string; email: string }) => [i.provider, i.email]), [["google", "ada@example.test"]]);
    assertErrorBody(await call(running.url, `/api/v1/identities/${identities[0].id}`, { method: "DELETE", token: ben }), 404, "not_found");
    assert.equal((await call(running.url, `/api/v1/identities/${identities[0].id}`, { method: "DELETE", token: ada })).status, 204);
    assert.deepEqual((await call(running.url, "/api/v1/identities", { token: ada })).json.identities, []);
  });
});

describe("release feed", () => {
  test("the feed and its packages are served from the releases folder, and nothing outside it", async (t) => {
    const root = temporaryFolder(t);
    const releasesDir = path.join(root, "releases");
    fs.mkdirSync(releasesDir);
    const feed = JSON.stringify({ version: "0.12.0", url: "http://127.0.0.1/desktop/trovena-0.12.0.tar.gz" });
    const pkg = Buffer.from([0x1f, 0x8b, 0, 1, 2, 3, 255]);
    fs.writeFileSync(path.join(releasesDir, "latest.json"), feed);
    fs.writeFileSync(path.join(releasesDir, "trovena-0.12.0.tar.gz"), pkg);
    fs.writeFileSync(path.join(root, "secret.txt"), "outside");
    const running = await start({ releasesDir });
    t.after(() => running.close());

    const latest = await fetch(`${running.url}/desktop/latest.json`);
    assert.equal(latest.status, 200);
    assert.match(latest.headers.get("content-type") ?? "", /^application\/json/);
    assert.equal(await latest.text(), feed);
    const download = await fetch(`${running.url}/desktop/trovena-0.12.0.tar.gz`);
    assert.equal(download.headers.get("content-length"), String(pkg.length));
    assert.deepEqual(Buffer.from(await download.arrayBuffer()), pkg);
    for (const name of ["..%2Fsecret.txt", "%2E%2E%2Fsecret.txt", ".hidden", "missing.json", "..", "sub%2Flatest.json"]) {
      assertErrorBody(await call(running.url, `/desktop/${name}`), 404, "not_found");
    }
  });
});

describe("test control", () => {
  let running: RunningService;
  let token: string;
  before(async () => {
    running = await start();
    token = await desktopToken(running.url, "ada@example.test");
  });
  after(() => running.close());

  const force = (spec: Record<string, unknown>) => control(running.url, "/__control/next", spec);

  test("a forced answer replaces the next request to its path only, once", async () => {
    assert.equal((await force({ path: "/api/v1/user", status: 503, body: "down for maintenance" })).status, 201);
    assert.equal((await call(running.url, "/api/v1/databases", { token })).status, 200, "another path is not affected");
    const forced = await call(running.url, "/api/v1/user", { token });
    assert.equal(forced.status, 503);
    assert.equal(forced.text, "down for maintenance");
    assert.match(forced.headers.get("content-type") ?? "", /^text\/plain/);
    assert.equal((await call(running.url, "/api/v1/user", { token })).status, 200);

    await force({ path: "/api/v1/user", method: "PATCH", status: 401, body: { error: { code: "invalid_access_token" } }, content_type: "application/problem+json" });
    assert.equal((await call(running.url, "/api/v1/user", { token })).status, 200, "a GET does not take a PATCH's answer");
    const patched = await call(running.url, "/api/v1/user", { method: "PATCH", token, body: { properties: {} } });
    assert.equal(patched.status, 401);
    assert.equal(patched.headers.get("content-type"), "application/problem+json");
    assert.deepEqual(patched.json, { error: { code: "invalid_access_token" } });
  });

  test("a delay without a status runs the real handler; a dropped connection gives no answer", async () => {
    await force({ path: "/api/v1/user", delay_ms: 20 });
    assert.equal((await call(running.url, "/api/v1/user", { token })).json.user.email, "ada@example.test");
    await force({ path: "/api/v1/user", close_connection: true });
    await assert.rejects(call(running.url, "/api/v1/user", { token }));
  });

  test("sign-in issues a code for a start URL without the form", async () => {
    const { pkcePair, startQuery } = await import("./helpers.ts");
    const { verifier, challenge } = pkcePair();
    const answer = await control(running.url, "/__control/sign-in", {
      email: "ben@example.test",
      start_url: `${running.url}/start?${startQuery("desktop", challenge)}`,
    });
    assert.equal(answer.status, 201, answer.text);
    assert.equal(new URL(answer.json.location).searchParams.get("code"), answer.json.code);
    const exchanged = await call(running.url, "/api/v1/auth/exchange", { method: "POST", body: { properties: { code: answer.json.code, code_verifier: verifier } } });
    assert.equal((await call(running.url, "/api/v1/user", { token: exchanged.json.access_token })).json.user.email, "ben@example.test");
  });

  test("reset brings back the seed and drops forced answers", async () => {
    await call(running.url, "/api/v1/databases", { method: "POST", token, body: { properties: { name: "Temporary" } } });
    await force({ path: "/api/v1/config", status: 500 });
    assert.equal((await control(running.url, "/__control/reset")).status, 204);
    assert.equal((await call(running.url, "/api/v1/config")).status, 200);
    assert.ok(!running.service.store.databases.find({ name: "Temporary" }));
    assert.equal((await call(running.url, "/api/v1/user", { token })).status, 401, "sessions go with the state");
  });

  test("the control paths do not exist without --test-control", async (t) => {
    const plain = await start({ testControl: false });
    t.after(() => plain.close());
    assertErrorBody(await control(plain.url, "/__control/next", { path: "/api/v1/user", status: 500 }), 404, "not_found");
  });

  test("a request without the control header and a JSON type changes nothing, an empty form post included", async () => {
    const ada = await desktopToken(running.url, "ada@example.test");
    assert.equal((await call(running.url, "/api/v1/databases", { method: "POST", token: ada, body: { properties: { name: "Kept" } } })).status, 201);
    const refused: [string, CallOptions, number, string][] = [
      ["a cross-site form post with an empty body", { raw: "", contentType: "application/x-www-form-urlencoded", origin: "https://elsewhere.example" }, 403, "forbidden"],
      ["a text/plain post", { raw: "{}", contentType: "text/plain" }, 403, "forbidden"],
      ["JSON without the header", { body: {} }, 403, "forbidden"],
      ["the header on a form post", { raw: "", contentType: "application/x-www-form-urlencoded", headers: { "x-trovena-test-control": "1" } }, 415, "unsupported_media_type"],
      ["the header with no content type", { raw: "", headers: { "x-trovena-test-control": "1" } }, 415, "unsupported_media_type"],
    ];
    for (const [name, options, status, code] of refused) {
      assertErrorBody(await call(running.url, "/__control/reset", { method: "POST", ...options }), status, code);
      assert.ok(running.service.store.databases.find({ name: "Kept" }), name);
    }
    const preflight = await call(running.url, "/__control/reset", {
      method: "OPTIONS",
      origin: WEBSITE,
      headers: { "access-control-request-method": "POST", "access-control-request-headers": "content-type, x-trovena-test-control" },
    });
    assert.ok(!/x-trovena-test-control/i.test(preflight.headers.get("access-control-allow-headers") ?? ""), "browsers may not send the header");
  });
});
