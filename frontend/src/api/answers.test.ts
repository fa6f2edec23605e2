import { describe, expect, it } from "vitest";
import { readSearchResult, withList } from "./answers";

describe("reading answers by their keys", () => {
  it.each<[string, unknown, unknown[]]>([
    ["the list it holds", { databases: [{ id: 1 }], extra: true }, [{ id: 1 }]],
    ["no list", {}, []],
    ["something else under the key", { databases: { id: 1 } }, []],
    ["an empty body", null, []],
  ])("a list answer with %s", (_name, answer, list) => {
    expect(withList("databases")(answer as { databases: unknown[] }).databases).toStrictEqual(list);
  });

  it.each<[string, unknown, { items: unknown[]; page: number; per_page: number; total_count: number }]>([
    ["a whole answer", { items: [{ id: 7 }], page: 2, per_page: 50, total_count: 51 }, { items: [{ id: 7 }], page: 2, per_page: 50, total_count: 51 }],
    ["no items", { page: 1, per_page: 25, total_count: 3 }, { items: [], page: 1, per_page: 25, total_count: 3 }],
    ["items only", { items: [{ id: 7 }, { id: 8 }] }, { items: [{ id: 7 }, { id: 8 }], page: 3, per_page: 25, total_count: 2 }],
    ["an empty body", null, { items: [], page: 3, per_page: 25, total_count: 0 }],
  ])("a search answer with %s", (_name, answer, read) => {
    expect(readSearchResult(answer, { page: 3, per_page: 25 })).toMatchObject(read);
  });
});
