import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RunningService } from "../src/service.ts";
import { swatchPng } from "../src/store/seed-files.ts";
import { assertErrorBody, call, desktopToken, start, temporaryFolder } from "./helpers.ts";

const PNG = swatchPng(4, 3, [0, 0, 0], [255, 255, 255]);
const PDF = Buffer.from("%PDF-1.4\n%\u00e2\u00e3\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n", "latin1");
const b64 = (bytes: Buffer) => bytes.toString("base64");

describe("item writes, uploads and served files", () => {
  let running: RunningService;
  let ada: string;
  let ben: string;
  let home: number;
  let workshop: number;
  let items: Record<string, number>;

  const cleanups: (() => void)[] = [];
  before(async () => {
    running = await start({ dataDir: temporaryFolder({ after: (fn) => cleanups.push(fn) }) });
    ada = await desktopToken(running.url, "ada@example.test");
    ben = await desktopToken(running.url, "ben@example.test");
    const databases = (await call(running.url, "/api/v1/databases", { token: ben })).json.databases;
    home = databases.find((d: { name: string }) => d.name === "Ada's home").id;
    workshop = databases.find((d: { name: string }) => d.name === "Ben's workshop").id;
    const found = await call(running.url, `/api/v1/databases/${home}/items/search`, { method: "POST", token: ada, body: { query: {} } });
    items = Object.fromEntries(found.json.items.map((i: { name: string; id: number }) => [i.name, i.id]));
  });
  after(async () => {
    await running.close();
    for (const cleanup of cleanups) cleanup();
  });

  const api = (path: string, options: Parameters<typeof call>[2] = {}) => call(running.url, `/api/v1${path}`, { token: ada, ...options });
  const show = async (id: number) => (await api(`/items/${id}`)).json.item;
  const upload = (file: Record<string, unknown>, kind = "uploads", db = home) => api(`/databases/${db}/${kind}`, { method: "POST", body: { file } });
  const uploadPng = async (filename = "photo.png") => {
    const answer = await upload({ filename, content_type: "image/png", data: b64(PNG) });
    assert.equal(answer.status, 201, answer.text);
    return answer.json.upload.signed_id as string;
  };

  describe("uploads are checked before anything is stored", () => {
    const cases: [string, string, Record<string, unknown>, string][] = [
      ["base64 with a stray character", "uploads", { filename: "a.png", content_type: "image/png", data: `${b64(PNG)}!` }, "Data is not valid base64."],
      ["base64 without its padding", "uploads", { filename: "a.png", content_type: "image/png", data: "iVBORw0KGgo" }, "Data is not valid base64."],
      ["base64 with stray bits in its last character", "document_uploads", { filename: "a.txt", content_type: "text/plain", data: "aGk=".replace("k", "l") }, "Data is not valid base64."],
      ["a data URL", "uploads", { filename: "a.png", content_type: "image/png", data: `data:image/png;base64,${b64(PNG)}` }, "Data is not valid base64."],
      ["an empty file", "uploads", { filename: "a.png", content_type: "image/png", data: "" }, "File is empty."],
      ["a PDF declared as an image", "uploads", { filename: "a.pdf", content_type: "application/pdf", data: b64(PDF) }, "File must be a JPEG, PNG, GIF, WebP, HEIC, HEIF or SVG image."],
      ["a GIF's bytes under a PNG's type", "uploads", { filename: "a.png", content_type: "image/png", data: b64(Buffer.from("GIF89a......")) }, "File is not a PNG image: its content does not match its type."],
      ["a page under a generic type and a .png name", "uploads", { filename: "a.png", content_type: "application/octet-stream", data: b64(Buffer.from("<html><script>1</script>")) }, "File is not a PNG image: its content does not match its type."],
      ["report.pdf.exe", "document_uploads", { filename: "report.pdf.exe", content_type: "application/pdf", data: b64(PDF) }, "File must be a PDF, text, CSV, Word, Excel, PowerPoint, RTF or OpenDocument file."],
      ["a document of a type off the list", "document_uploads", { filename: "a.pdf", content_type: "text/html", data: b64(PDF) }, "File must be a PDF, text, CSV, Word, Excel, PowerPoint, RTF or OpenDocument file."],
      ["a PNG named .pdf", "document_uploads", { filename: "a.pdf", content_type: "application/pdf", data: b64(PNG) }, "File is not a valid .pdf file: its content does not match its name."],
      ["a name that is only a path", "uploads", { filename: "../", content_type: "image/png", data: b64(PNG) }, "File name can't be blank."],
      ["a document over 5 MiB", "document_uploads", { filename: "a.txt", content_type: "text/plain", data: b64(Buffer.alloc(5 * 1024 * 1024 + 1, 0x61)) }, "File is too large (maximum is 5 MiB)."],
    ];
    for (const [name, kind, file, message] of cases) {
      test(name, async () => {
        const error = assertErrorBody(await upload(file, kind), 422, "validation_failed");
        assert.deepEqual(error.detail.details, [message]);
      });
    }

    test("a document of exactly 5 MiB, a generic type and an upper-case extension passes", async () => {
      const answer = await upload({ filename: "NOTES.TXT", content_type: "application/octet-stream", data: b64(Buffer.alloc(5 * 1024 * 1024, 0x61)) }, "document_uploads");
      assert.equal(answer.status, 201, answer.text);
      assert.equal(answer.json.upload.content_type, "text/plain; charset=utf-8");
    });

    test("a file name loses its folders and control characters; the signed id is 128 random bits", async () => {
      const answer = await upload({ filename: "..\\..//etc/\u0007pho\u0000to.png", content_type: "image/png", data: b64(PNG) });
      assert.equal(answer.status, 201, answer.text);
      assert.equal(answer.json.upload.filename, "photo.png");
      assert.match(answer.json.upload.signed_id, /^[A-Za-z0-9_-]{22}$/);
    });

    test("a stranger's database is not found", async () => {
      assertErrorBody(await upload({ filename: "a.png", content_type: "image/png", data: b64(PNG) }, "uploads", workshop), 404, "not_found");
    });
  });

  describe("images and documents of an item", () => {
    test("the set is replaced by kept ids and new signed ids, one primary, and served safely without sign-in", async () => {
      const id = items["Lighthouse"]!;
      const first = [await uploadPng("lighthouse.png"), await uploadPng("lighthouse-box.png")].map((signed_id) => ({ signed_id }));
      const before = (await api(`/items/${id}`, { method: "PATCH", body: { properties: { images: first } } })).json.item;
      assert.equal(before.images.length, 2);
      const signed = await uploadPng("new.png");
      const answer = await api(`/items/${id}`, { method: "PATCH", body: { properties: { images: [{ id: before.images[1].id }, { signed_id: signed, primary: true }] } } });
      assert.equal(answer.status, 200, answer.text);
      const images = answer.json.item.images;
      assert.deepEqual(images.map((i: { primary: boolean; filename: string }) => [i.filename, i.primary]), [["lighthouse-box.png", false], ["new.png", true]]);
      assert.equal(answer.json.item.primary_image_url, images[1].url);

      const served = await fetch(images[1].url);
      assert.equal(served.status, 200);
      assert.deepEqual(Buffer.from(await served.arrayBuffer()), PNG);
      assert.equal(served.headers.get("content-type"), "image/png");
      assert.equal(served.headers.get("x-content-type-options"), "nosniff");
      assert.equal(served.headers.get("content-security-policy"), "default-src 'none'; sandbox");
      assert.match(served.headers.get("content-disposition") ?? "", /^inline; /);
      assert.match(served.headers.get("cache-control") ?? "", /immutable/);
      assert.equal(served.headers.get("set-cookie"), null);

      // The image no longer kept is not served any more; the signed id served its one write.
      assert.equal((await fetch(before.images[0].url)).status, 404);
      const again = await api(`/items/${id}`, { method: "PATCH", body: { properties: { images: [{ signed_id: signed }] } } });
      assert.deepEqual(assertErrorBody(again, 422, "validation_failed").detail.details, [`The image upload ${signed} has already been attached.`]);
    });

    test("a refused write changes nothing and leaves its uploads attachable", async () => {
      const id = items["Espresso machine"]!;
      const before = await show(id);
      const signed = await uploadPng();
      const refused = await api(`/items/${id}`, { method: "PATCH", body: { properties: { name: "Changed", images: [{ signed_id: signed }, { id: 999999 }] } } });
      assert.deepEqual(assertErrorBody(refused, 422, "validation_failed").detail.details, ["Image 999999 does not belong to this item."]);
      assert.deepEqual(await show(id), before);
      const accepted = await api(`/items/${id}`, { method: "PATCH", body: { properties: { images: [{ signed_id: signed }] } } });
      assert.equal(accepted.status, 200, accepted.text);
      assert.equal(accepted.json.item.images[0].primary, true);
    });

    const refusals: [string, () => Promise<unknown[]>, string][] = [
      ["a document's signed id given as an image", async () => {
        const answer = await upload({ filename: "a.pdf", content_type: "application/pdf", data: b64(PDF) }, "document_uploads");
        return [{ signed_id: answer.json.upload.signed_id }];
      }, "does not exist"],
      ["an SVG as an item image", async () => {
        const answer = await upload({ filename: "logo.svg", content_type: "image/svg+xml", data: b64(Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>')) });
        return [{ signed_id: answer.json.upload.signed_id }];
      }, "Item images must be JPEG, PNG, GIF, WebP, HEIC or HEIF images."],
      ["two primaries", async () => [{ signed_id: await uploadPng(), primary: true }, { signed_id: await uploadPng(), primary: true }], "Only one image can be primary."],
      ["31 images", async () => Array.from({ length: 31 }, () => ({ signed_id: "x" })), "Images may hold at most 30 files."],
    ];
    for (const [name, images, message] of refusals) {
      test(`refuses ${name}`, async () => {
        const answer = await api(`/items/${items["Espresso machine"]}`, { method: "PATCH", body: { properties: { images: await images() } } });
        assert.match(assertErrorBody(answer, 422, "validation_failed").detail.details.join(" "), new RegExp(message.replace(/[.]/g, "\\.")));
      });
    }

    test("the demo seed's items have photos and documents that are served", async (t) => {
      const demo = await start({ seed: "demo", dataDir: temporaryFolder(t) });
      t.after(() => demo.close());
      const robin = await desktopToken(demo.url, "robin@example.com");
      const home = (await call(demo.url, "/api/v1/databases", { token: robin })).json.databases.find((d: { name: string }) => d.name === "Home").id;
      const found = await call(demo.url, `/api/v1/databases/${home}/items/search`, { method: "POST", token: robin, body: { query: { text: "espresso" } } });
      const item = (await call(demo.url, `/api/v1/items/${found.json.items[0].id}`, { token: robin })).json.item;
      assert.deepEqual([item.images.length, item.documents.length], [2, 2]);
      assert.equal(found.json.items[0].primary_image_thumb_url, item.images[0].thumb_url);
      for (const url of [item.images[0].url, item.documents[0].url]) assert.equal((await fetch(url)).status, 200);
    });

    test("a document is attached and served as an inline PDF; deleting the item stops serving it", async () => {
      const signed = (await upload({ filename: "manual.pdf", content_type: "application/pdf", data: b64(PDF) }, "document_uploads")).json.upload.signed_id;
      const copy = (await api(`/items/${items["The Left Hand of Darkness"]}/duplicate`, { method: "POST" })).json.item;
      const answer = await api(`/items/${copy.id}`, { method: "PATCH", body: { properties: { documents: [{ signed_id: signed }] } } });
      const document = answer.json.item.documents[0];
      assert.deepEqual([document.filename, document.content_type, document.byte_size], ["manual.pdf", "application/pdf", PDF.length]);
      const served = await fetch(document.url);
      assert.equal(served.headers.get("content-type"), "application/pdf");
      assert.match(served.headers.get("content-disposition") ?? "", /^inline; filename="manual.pdf"/);
      assert.equal((await api(`/items/${copy.id}`, { method: "DELETE" })).status, 204);
      assert.equal((await fetch(document.url)).status, 404);
      assert.equal((await api(`/items/${copy.id}`)).status, 404);
    });
  });

  describe("item members", () => {
    test("properties merge by key and null clears; tags replace the set; references by name are created", async () => {
      const id = items["The Left Hand of Darkness"]!;
      const answer = await api(`/items/${id}`, {
        method: "PATCH",
        body: { properties: { properties: [{ key: "format", value: null }, { key: "pages", value: " 304 " }], tags: ["Classic", "classic", "sci-fi"], location: { name: "Study" }, status: null } },
      });
      assert.equal(answer.status, 200, answer.text);
      const item = answer.json.item;
      assert.deepEqual(item.properties, [{ key: "author", value: "Ursula K. Le Guin" }, { key: "pages", value: "304" }]);
      assert.deepEqual(item.tags.map((t: { name: string }) => t.name), ["Classic", "sci-fi"]);
      assert.equal(item.location.name, "Study");
      assert.equal(item.status, null);
    });

    test("create and update refuse the same names, field values and tags with the same sentences, writing nothing", async () => {
      const book = items["The Left Hand of Darkness"]!;
      const cases: [string, Record<string, unknown>, string[]][] = [
        ["text in a number field", { properties: [{ key: "pages", value: "many" }] }, ["Pages must be a number."]],
        ["a date that does not exist", { properties: [{ key: "published_on", value: "2024-02-30" }] }, ["Published must be a date (YYYY-MM-DD)."]],
        ["a date in another form", { properties: [{ key: "published_on", value: "30.01.2024" }] }, ["Published must be a date (YYYY-MM-DD)."]],
        ["a key the category lacks", { properties: [{ key: "wheels", value: "4" }] }, ["Book has no field wheels."]],
        ["a value of 100,000 characters", { properties: [{ key: "author", value: "x".repeat(100_000) }] }, ["Author is too long (maximum is 1000 characters)."]],
        ["a name of 201 characters", { name: "x".repeat(201) }, ["Name is too long (maximum is 200 characters)."]],
        ["markup as a tag", { tags: ["<img src=x onerror=alert(1)>"] }, ["Use letters, numbers, spaces, hyphens or apostrophes."]],
        ["a formula as a tag", { tags: ["=1+1", "ok"] }, ["Use letters, numbers, spaces, hyphens or apostrophes."]],
        ["a tag of 51 characters", { tags: ["x".repeat(51)] }, ["Tags must be 50 characters or fewer."]],
      ];
      const before = await show(book);
      const count = running.service.store.items.count({ database_id: home });
      for (const [name, members, details] of cases) {
        const made = await api(`/databases/${home}/items`, { method: "POST", body: { properties: { name: "A book", category: { id: "book" }, ...members } } });
        assert.deepEqual(assertErrorBody(made, 422, "validation_failed").detail.details, details, `create: ${name}`);
        const changed = await api(`/items/${book}`, { method: "PATCH", body: { properties: members } });
        assert.deepEqual(assertErrorBody(changed, 422, "validation_failed").detail.details, details, `update: ${name}`);
      }
      assert.deepEqual(await show(book), before);
      assert.equal(running.service.store.items.count({ database_id: home }), count);
      const accepted = await api(`/items/${book}`, { method: "PATCH", body: { properties: { name: "y".repeat(200), properties: [{ key: "published_on", value: "2024-02-29" }] } } });
      assert.equal(accepted.status, 200, accepted.text);
      assert.equal(accepted.json.item.properties.find((p: { key: string }) => p.key === "published_on").value, "2024-02-29");
      assert.equal((await api(`/items/${book}`, { method: "PATCH", body: { properties: { name: before.name } } })).status, 200);
    });

    test("references of another database and a blank name are refused", async () => {
      const other = (await call(running.url, `/api/v1/databases/${workshop}/locations`, { method: "POST", token: ben, body: { properties: { name: "Shed" } } })).json.location.id;
      const answer = await api(`/items/${items["Lighthouse"]}`, { method: "PATCH", body: { properties: { name: " ", location: { id: other } } } });
      assert.deepEqual(assertErrorBody(answer, 422, "validation_failed").detail.details, ["Name can't be blank.", `Location ${other} does not exist.`]);
    });

    test("duplication copies details and files but not identifiers or warranties, under the next tag", async () => {
      const source = await show(items["Espresso machine"]!);
      const answer = await api(`/items/${source.id}/duplicate`, { method: "POST" });
      assert.equal(answer.status, 201, answer.text);
      const copy = answer.json.item;
      assert.notEqual(copy.item_tag, source.item_tag);
      assert.ok(source.images.length > 0 && source.identifiers.length + source.warranties.length > 0);
      assert.deepEqual([copy.name, copy.images.length, copy.identifiers, copy.warranties], [source.name, source.images.length, [], []]);
      assert.equal((await fetch(copy.images[0].url)).status, 200);
    });
  });

  describe("acquisition, warranties, identifiers and loans", () => {
    test("an acquisition replaces the whole record and a manufacturer warranty is added where warranties apply", async () => {
      const id = items["Espresso machine"]!;
      const first = await api(`/items/${id}/acquisition`, { method: "PATCH", body: { properties: { acquisition_type: { name: "Purchase" }, source: { name: "Cafe Supplies" }, date: "2024-02-29", cost: "12.50", manufacturer_warranty_years: 2 } } });
      assert.equal(first.status, 200, first.text);
      const second = await api(`/items/${id}/acquisition`, { method: "PATCH", body: { properties: { acquisition_type: { id: first.json.acquisition.acquisition_type.id }, source: { name: "Cafe Supplies" } } } });
      assert.deepEqual([second.json.acquisition.date, second.json.acquisition.cost], [null, null]);
      const item = await show(id);
      assert.ok(item.warranties.some((w: { expires_on: string }) => w.expires_on === "2026-02-28"));
    });

    const acquisitionRefusals: [string, Record<string, unknown>, string[]][] = [
      ["without type or source", {}, ["Acquisition type can't be blank.", "Source can't be blank."]],
      ["with a negative cost and a false date", { acquisition_type: { name: "Gift" }, source: { name: "Aunt" }, cost: "-1", date: "2023-02-30" }, ["Date must be a date written YYYY-MM-DD.", "Cost must be an amount of at least 0."]],
    ];
    for (const [name, body, details] of acquisitionRefusals) {
      test(`an acquisition ${name} is refused`, async () => {
        const answer = await api(`/items/${items["Lighthouse"]}/acquisition`, { method: "PATCH", body: { properties: body } });
        assert.deepEqual(assertErrorBody(answer, 422, "validation_failed").detail.details, details);
      });
    }

    test("warranties are created, updated and deleted; a category without warranties refuses them", async () => {
      const id = items["Espresso machine"]!;
      const made = await api(`/items/${id}/warranties`, { method: "POST", body: { properties: { warranty_type: { name: "Extended" }, expires_on: "2031-05-01" } } });
      assert.equal(made.status, 201, made.text);
      assert.deepEqual([made.json.warranty.cost, made.json.warranty.notes], [null, null]);
      const changed = await api(`/warranties/${made.json.warranty.id}`, { method: "PATCH", body: { properties: { cost: "20", notes: "Shop plan" } } });
      assert.deepEqual([changed.json.warranty.cost, changed.json.warranty.notes], ["20", "Shop plan"]);
      assert.equal((await api(`/warranties/${made.json.warranty.id}`, { method: "DELETE" })).status, 204);
      assert.equal((await api(`/warranties/${made.json.warranty.id}`, { method: "DELETE" })).status, 404);
      const refused = await api(`/items/${items["The Left Hand of Darkness"]}/warranties`, { method: "POST", body: { properties: { warranty_type: { name: "Extended" }, expires_on: "2031-05-01" } } });
      assert.deepEqual(assertErrorBody(refused, 422, "validation_failed").detail.details, ["This item's category does not have warranties."]);
    });

    test("identifiers are created by type name, updated and deleted; another user's are not found", async () => {
      const made = await api(`/items/${items["Lighthouse"]}/identifiers`, { method: "POST", body: { properties: { identifier_type: { name: "Set number" }, identifier: " 21335 " } } });
      assert.equal(made.status, 201, made.text);
      assert.equal(made.json.identifier.identifier, "21335");
      const blank = await api(`/identifiers/${made.json.identifier.id}`, { method: "PATCH", body: { properties: { identifier: "  " } } });
      assert.deepEqual(assertErrorBody(blank, 422, "validation_failed").detail.details, ["Identifier can't be blank."]);
      const cleo = await desktopToken(running.url, "cleo@example.test");
      assertErrorBody(await call(running.url, `/api/v1/identifiers/${made.json.identifier.id}`, { method: "DELETE", token: cleo }), 404, "not_found");
      assert.equal((await api(`/identifiers/${made.json.identifier.id}`, { method: "DELETE" })).status, 204);
    });

    test("a loan out refuses a second one; the return takes {} and sets the status back to Active, once", async () => {
      const lighthouse = await show(items["Lighthouse"]!);
      const loanId = lighthouse.current_loan.id;
      const twice = await api(`/items/${lighthouse.id}/loans`, { method: "POST", body: { properties: { borrower: { name: "Cleo" }, loaned_on: "2024-01-01" } } });
      assert.deepEqual(assertErrorBody(twice, 422, "validation_failed").detail.details, ["This item is already on loan."]);
      const returned = await api(`/loans/${loanId}/return`, { method: "PATCH", body: {} });
      assert.equal(returned.status, 200, returned.text);
      const after = await show(lighthouse.id);
      assert.deepEqual([after.current_loan, after.status.name], [null, "Active"]);
      assert.deepEqual(assertErrorBody(await api(`/loans/${loanId}/return`, { method: "PATCH", body: {} }), 422, "validation_failed").detail.details, ["This loan has already been returned."]);
      const again = await api(`/items/${lighthouse.id}/loans`, { method: "POST", body: { properties: { borrower: { name: "Cleo" }, loaned_on: "2024-01-01", notes: " " } } });
      assert.equal(again.status, 201, again.text);
      assert.equal((await show(lighthouse.id)).current_loan.borrower.name, "Cleo");
    });

    test("field values list each suggesting text field's values", async () => {
      const answer = await api(`/databases/${home}/categories/book/field_values`);
      assert.equal(answer.status, 200, answer.text);
      assert.deepEqual(answer.json.values_by_field.author, ["Ursula K. Le Guin"]);
      assert.equal(answer.json.values_by_field.pages, undefined);
    });
  });
});
