import { describe, expect, it } from "vitest";
import { ApiError } from "@/api/errors";
import type { ImageUploadEntry } from "@/features/uploads";
import { image, testItem } from "@/test/item-fixtures";
import { acquisitionBody, acquisitionFieldsOf } from "./edit-acquisition-drawer";
import { trackingFieldsOf } from "./edit-tracking-drawer";
import { detailsBody, detailsFieldsOf } from "./details-body";
import { identifierPlans, type IdentifierRow } from "./identifier-rows";
import { choiceAfterRemoval, imagesBody, initialChoice } from "./image-choice";
import { emptyProgress, sendRowPlans, type RowPlan } from "./row-requests";
import { warrantyPlans, type WarrantyRow } from "./warranty-rows";

describe("details body", () => {
  it("sends one property per category field in field order, null for blank, trimmed texts", () => {
    const item = testItem({ properties: [{ key: "signed", value: "true" }, { key: "extra", value: "kept" }] });
    const fields = { ...detailsFieldsOf(item), name: "  Dune ", notes: "  ", tagNames: ["sci-fi"] };
    fields.values = { ...fields.values, author: " Herbert ", published_on: "" };
    expect(detailsBody(item, fields)).toEqual({
      name: "Dune",
      properties: [
        { key: "author", value: "Herbert" },
        { key: "published_on", value: null },
        { key: "signed", value: "true" },
      ],
      tags: ["sci-fi"],
      notes: null,
    });
  });

  it("reads field names such as constructor and __proto__ as blank, not as inherited members", () => {
    const item = testItem({ properties: [] });
    const category = { ...item.category!, fields: ["constructor", "__proto__", "toString"].map((name) => ({ ...item.category!.fields[0]!, name })) };
    const withFields = { ...item, category };
    expect(detailsBody(withFields, detailsFieldsOf(withFields)).properties).toEqual([
      { key: "constructor", value: null },
      { key: "__proto__", value: null },
      { key: "toString", value: null },
    ]);
  });

  it("sends an empty property list without a category", () => {
    const item = testItem({ category: null, properties: [{ key: "a", value: "b" }] });
    expect(detailsBody(item, detailsFieldsOf(item)).properties).toEqual([]);
  });
});

describe("tracking body", () => {
  it("holds all five references, null when unset", () => {
    expect(trackingFieldsOf(testItem({ location: { id: 3, name: "Attic" } }))).toEqual({
      status: null,
      condition: null,
      location: { id: 3 },
      owner: null,
      assignee: null,
    });
  });
});

describe("acquisition body", () => {
  const base = acquisitionFieldsOf(testItem());
  it.each([
    ["without a type", { ...base, source: { id: 1 } }, "Choose an acquisition type."],
    ["without a source", { ...base, type: { id: 1 } }, "Choose a source."],
  ])("refuses to save %s", (_, fields, message) => expect(() => acquisitionBody(fields)).toThrow(message));

  it("sends only the fields that hold something, as entered", () => {
    expect(acquisitionBody({ ...base, type: { name: "Gift" }, source: { id: 2 }, cost: "12.50", notes: " x " })).toEqual({
      acquisition_type: { name: "Gift" },
      source: { id: 2 },
      cost: "12.50",
      notes: " x ",
    });
  });
});

const warranty = (over: Partial<WarrantyRow>): WarrantyRow => ({ id: 1, warrantyType: { id: 7 }, expiresOn: "2030-01-31", cost: " ", notes: "", ...over });

describe("warranty plans", () => {
  it("leaves blank cost and notes out of a create and sends them as null on an update", () => {
    const plans = warrantyPlans(
      [warranty({ id: 1, persistedId: 40 }), warranty({ id: 2 }), warranty({ id: 3, cost: " 9.5 ", notes: " n " })],
      emptyProgress(),
    );
    expect(plans).toEqual([
      { kind: "update", rowId: 1, recordId: 40, body: { warranty_type: { id: 7 }, expires_on: "2030-01-31", cost: null, notes: null } },
      { kind: "create", rowId: 2, body: { warranty_type: { id: 7 }, expires_on: "2030-01-31" } },
      { kind: "create", rowId: 3, body: { warranty_type: { id: 7 }, expires_on: "2030-01-31", cost: "9.5", notes: "n" } },
    ]);
  });

  it("deletes removed stored rows, skips removed new ones, and checks every row before sending", () => {
    expect(warrantyPlans([warranty({ persistedId: 40, remove: true }), warranty({ id: 2, remove: true, warrantyType: null })], emptyProgress())).toEqual([
      { kind: "delete", rowId: 1, recordId: 40 },
    ]);
    expect(() => warrantyPlans([warranty({ id: 1 }), warranty({ id: 2, warrantyType: null })], emptyProgress())).toThrow("Choose a warranty type.");
  });
});

const identifier = (over: Partial<IdentifierRow>): IdentifierRow => ({ id: 1, type: { id: 5 }, value: "123", ...over });

describe("identifier plans", () => {
  it.each<[string, IdentifierRow[], RowPlan<unknown>[]]>([
    ["a new row of spaces is left out", [identifier({ value: "   " })], []],
    ["a new row without a type is left out", [identifier({ type: null })], []],
    ["a trimmed value is created", [identifier({ value: " 978 " })], [{ kind: "create", rowId: 1, body: { identifier_type: { id: 5 }, identifier: "978" } }]],
    ["a stored row is updated", [identifier({ persistedId: 9 })], [{ kind: "update", rowId: 1, recordId: 9, body: { identifier_type: { id: 5 }, identifier: "123" } }]],
    ["a removed stored row is deleted", [identifier({ persistedId: 9, remove: true, value: "" })], [{ kind: "delete", rowId: 1, recordId: 9 }]],
    ["a stored row with its value blanked is left out, unchanged", [identifier({ persistedId: 9, value: "   " })], []],
    ["a stored row with its type cleared is left out, unchanged", [identifier({ persistedId: 9, type: null })], []],
    [
      "a blanked stored row does not hold back a new one",
      [identifier({ persistedId: 9, value: " " }), identifier({ id: 2, value: "PROBE-1" })],
      [{ kind: "create", rowId: 2, body: { identifier_type: { id: 5 }, identifier: "PROBE-1" } }],
    ],
  ])("%s", (_, rows, expected) => {
    expect(identifierPlans(rows, emptyProgress())).toEqual(expected);
  });
});

describe("the retry of per-row saves", () => {
  const notFound = () =>
    new ApiError({ code: "not_found", description: "Not found." }, { status: 404, statusText: "", requestUrl: "", responseType: "basic" });

  it("sends on the second submit only what failed, never creating a row twice", async () => {
    const progress = emptyProgress();
    const sent: string[] = [];
    let failUpdate = true;
    const requests = {
      create: async (body: { n: number }) => {
        sent.push(`create ${body.n}`);
        return { warranty: { id: 100 + body.n } };
      },
      update: async (id: number) => {
        sent.push(`update ${id}`);
        if (failUpdate) throw new Error("Service down.");
      },
      destroy: async (id: number) => {
        sent.push(`delete ${id}`);
        throw notFound();
      },
    };
    const plan = (): RowPlan<{ n: number }>[] => [
      { kind: "delete", rowId: 1, recordId: 41 },
      { kind: "update", rowId: 2, recordId: 42, body: { n: 2 } },
      { kind: "create", rowId: 3, body: { n: 3 } },
    ];
    await expect(sendRowPlans(plan(), progress, requests)).rejects.toThrow("Service down.");
    expect(sent).toEqual(["delete 41", "update 42", "create 3"]);
    failUpdate = false;
    sent.length = 0;
    await sendRowPlans(plan(), progress, requests);
    expect(sent).toEqual(["update 42"]);
    expect(progress.created.get(3)).toBe(103);
  });

  it("turns a row created by an earlier attempt into an update of that record when it changes", () => {
    const progress = emptyProgress();
    progress.created.set(2, 77);
    expect(warrantyPlans([warranty({ id: 2, notes: "changed" })], progress)).toEqual([
      { kind: "update", rowId: 2, recordId: 77, body: { warranty_type: { id: 7 }, expires_on: "2030-01-31", cost: null, notes: "changed" } },
    ]);
  });
});

const upload = (id: number, signedId: string | null): ImageUploadEntry => ({
  id,
  file: null,
  previewUrl: null,
  signedId,
  isUploading: signedId === null,
  error: null,
});

describe("images body", () => {
  it.each([
    ["a kept image", "existing-2", [{ id: 1 }, { id: 2, primary: true }, { signed_id: "s1" }]],
    ["an upload", "new-1", [{ id: 1 }, { id: 2 }, { signed_id: "s1", primary: true }]],
    ["nothing", null, [{ id: 1 }, { id: 2 }, { signed_id: "s1" }]],
  ])("sends kept ids, then signed ids, with the primary on %s", (_, choice, body) => {
    expect(imagesBody([image(1), image(2)], [upload(1, "s1"), upload(2, null)], choice)).toEqual(body);
  });

  it.each([
    ["the image marked primary", [image(1), image(2, true)], "existing-2"],
    ["the first image", [image(1), image(2)], "existing-1"],
    ["none without images", [], null],
  ])("starts from %s", (_, images, choice) => expect(initialChoice(images)).toBe(choice));

  it.each([
    ["a kept choice moves to the first kept image left", "existing-1", "existing-1", [image(2)], "existing-2"],
    ["the last kept image leaves no choice, uploads or not", "existing-1", "existing-1", [], null],
    ["another kept image leaves the choice", "new-3", "existing-1", [image(2)], "new-3"],
  ])("on removal, %s", (_, choice, removed, kept, expected) => {
    expect(choiceAfterRemoval(choice, removed, kept)).toBe(expected);
  });
});
