import { describe, expect, it } from "vitest";
import { buildBulkChanges, bulkInvalidations, CLEAR, changesNothing, hasTagConflict, NO_CHANGE, unchangedFields, updatedText } from "./bulk-changes";
import { fromPickerValue, toPickerValue } from "./bulk-edit-picker";

describe("buildBulkChanges", () => {
  it.each([
    ["Location cleared alone", { location: CLEAR }, [], [], { location: null }],
    ["an existing owner by id", { owner: { id: 7 } }, [], [], { owner: { id: 7 } }],
    ["a new assignee by name", { assignee: { name: "Garage" } }, [], [], { assignee: { name: "Garage" } }],
    ["one tag added", {}, ["garden"], [], { tags: { add: ["garden"] } }],
    ["one tag removed", {}, [], ["old"], { tags: { remove: ["old"] } }],
    ["nothing", {}, [], [], {}],
  ] as const)("%s", (_case, change, add, remove, expected) => {
    expect(buildBulkChanges({ ...unchangedFields(), ...change }, [...add], [...remove])).toEqual(expected);
  });

  it("keeps the fields' order and puts add before remove", () => {
    const changes = buildBulkChanges(
      { assignee: CLEAR, owner: { id: 1 }, location: NO_CHANGE, condition: { name: "Worn" }, status: CLEAR },
      ["a"],
      ["b"],
    );
    expect(JSON.stringify(changes)).toBe('{"status":null,"condition":{"name":"Worn"},"owner":{"id":1},"assignee":null,"tags":{"add":["a"],"remove":["b"]}}');
  });
});

describe("hasTagConflict", () => {
  it.each([
    [["Garden"], ["garden "], true],
    [["Spring  clean"], ["spring clean"], true],
    [["Garden"], ["Gardening"], false],
    [["  "], [""], false],
    [[], ["garden"], false],
  ])("%o against %o → %s", (add, remove, conflict) => {
    expect(hasTagConflict(add, remove)).toBe(conflict);
  });
});

describe("the rest of the drawer's rules", () => {
  it("counts all fields on No change and no tags as nothing to apply", () => {
    expect(changesNothing(unchangedFields(), [], [])).toBe(true);
    expect(changesNothing({ ...unchangedFields(), status: CLEAR }, [], [])).toBe(false);
    expect(changesNothing(unchangedFields(), [], ["x"])).toBe(false);
  });

  it("refreshes the lists in a fixed order", () => {
    expect(bulkInvalidations(4)).toEqual([
      ["items"],
      ["items", "search-context", 4],
      ["tags", 4],
      ["stats", 4],
      ["statuses", 4],
      ["conditions", 4],
      ["locations", 4],
      ["owners", 4],
      ["assignees", 4],
    ]);
  });

  it.each([
    [NO_CHANGE, null],
    [CLEAR, { id: -1 }],
    [{ id: 3 }, { id: 3 }],
    [{ name: "Loft" }, { name: "Loft" }],
  ] as const)("shows %o in the picker as %o and reads it back", (value, shown) => {
    expect(toPickerValue(value)).toEqual(shown);
    expect(fromPickerValue(shown)).toEqual(value);
  });

  it.each([
    [1, "Updated 1 item"],
    [12, "Updated 12 items"],
    [0, "Updated 0 items"],
  ])("%i changed reads %s", (n, text) => {
    expect(updatedText(n)).toBe(text);
  });
});
