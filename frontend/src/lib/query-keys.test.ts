// @vitest-environment node
import fs from "node:fs";
import path from "node:path";
import { QueryClient, type QueryKey } from "@tanstack/react-query";
import { parseAst } from "rolldown/parseAst";
import type { ItemSearchQuery } from "@/api/records";
import {
  REFERENCE_LISTS,
  categoryFieldValueKeys,
  categoryKeys,
  currentUserKeys,
  databaseKeys,
  desktopPrintingKeys,
  exportKeys,
  identityKeys,
  isNotCurrentUser,
  itemFilterKeys,
  itemKeys,
  labelProfileKeys,
  loanKeys,
  memberKeys,
  passkeyKeys,
  referenceListKeys,
  statsKeys,
  tagKeys,
} from "./query-keys";

const search = { text: "lamp", page: 1 } as unknown as ItemSearchQuery;

// Each resource: the prefix its writes invalidate, and every key its queries use (for databases 3
// and 4 where the data belongs to one), with the key as the cache holds it.
const resources: { name: string; prefix: QueryKey; keys: [QueryKey, QueryKey][] }[] = [
  { name: "currentUser", prefix: currentUserKeys.all, keys: [[currentUserKeys.all, ["currentUser"]]] },
  { name: "databases", prefix: databaseKeys.all, keys: [[databaseKeys.all, ["databases"]]] },
  { name: "identities", prefix: identityKeys.all, keys: [[identityKeys.all, ["identities"]]] },
  { name: "passkeys", prefix: passkeyKeys.all, keys: [[passkeyKeys.all, ["passkeys"]]] },
  {
    name: "items",
    prefix: itemKeys.all,
    keys: [
      [itemKeys.detail(12), ["items", "detail", 12]],
      [itemKeys.search(3, search), ["items", "search", 3, search]],
      [itemKeys.search(4, search), ["items", "search", 4, search]],
      [itemKeys.dashboardRecent(3), ["items", "search", 3, "dashboard-recent"]],
      [itemKeys.warranty(3, "expiring_soon"), ["items", "search", 3, "warranty", "expiring_soon"]],
      [itemKeys.warranty(3, "recently_expired"), ["items", "search", 3, "warranty", "recently_expired"]],
      [itemKeys.searchContext(3), ["items", "search-context", 3]],
    ],
  },
  { name: "item-filters", prefix: itemFilterKeys.all, keys: [[itemFilterKeys.list(3), ["item-filters", 3]], [itemFilterKeys.list(4), ["item-filters", 4]]] },
  { name: "tags", prefix: tagKeys.all, keys: [[tagKeys.list(3), ["tags", 3]], [tagKeys.list(4), ["tags", 4]]] },
  { name: "stats", prefix: statsKeys.all, keys: [[statsKeys.show(3), ["stats", 3]], [statsKeys.show(4), ["stats", 4]]] },
  { name: "loans", prefix: loanKeys.all, keys: [[loanKeys.active(3), ["loans", "active", 3]]] },
  { name: "categories", prefix: categoryKeys.all, keys: [[categoryKeys.all, ["categories"]]] },
  {
    name: "category-field-values",
    prefix: categoryFieldValueKeys.all,
    keys: [
      [categoryFieldValueKeys.forCategory(3, "book"), ["category-field-values", 3, "book"]],
      [categoryFieldValueKeys.forCategory(3, null), ["category-field-values", 3, "none"]],
    ],
  },
  ...REFERENCE_LISTS.map((name) => ({
    name,
    prefix: referenceListKeys.all(name),
    keys: [
      [referenceListKeys.list(name, 3), [name, 3]],
      [referenceListKeys.list(name, 4), [name, 4]],
    ] as [QueryKey, QueryKey][],
  })),
  { name: "database-members", prefix: memberKeys.all, keys: [[memberKeys.list(3), ["database-members", 3]]] },
  { name: "database-exports", prefix: exportKeys.all, keys: [[exportKeys.list(3), ["database-exports", 3]]] },
  { name: "label_profiles", prefix: labelProfileKeys.all, keys: [[labelProfileKeys.all, ["label_profiles"]]] },
  { name: "desktop-printing-config", prefix: desktopPrintingKeys.config, keys: [[desktopPrintingKeys.config, ["desktop-printing-config"]]] },
  {
    name: "desktop-system-printers",
    prefix: desktopPrintingKeys.systemPrinters,
    keys: [[desktopPrintingKeys.systemPrinters, ["desktop-system-printers"]]],
  },
];

const RESOURCE_NAMES = new Set(resources.map((resource) => resource.name));
const CACHE_METHODS = new Set(["getQueryData", "setQueryData", "getQueryState", "ensureQueryData", "removeQueries"]);

describe("query keys", () => {
  it.each(resources.flatMap(({ keys }) => keys.map(([key, expected]) => [JSON.stringify(expected), key, expected] as const)))(
    "%s",
    (_name, key, expected) => {
      expect(key).toStrictEqual(expected);
    },
  );

  it.each(resources.map((resource) => [resource.name, resource] as const))(
    "invalidating %s marks every query of it stale and no other",
    async (name, { prefix }) => {
      const client = new QueryClient();
      for (const { keys } of resources) for (const [key] of keys) client.setQueryData(key, "cached");
      await client.invalidateQueries({ queryKey: prefix, refetchType: "none" });
      const stale = client
        .getQueryCache()
        .getAll()
        .filter((query) => query.state.isInvalidated)
        .map((query) => query.queryKey);
      const own = resources.find((resource) => resource.name === name)!.keys.map(([key]) => key);
      expect(stale).toHaveLength(own.length);
      expect(stale).toEqual(expect.arrayContaining(own));
    },
  );

  it("tells the signed-in user's query from every other", () => {
    expect(isNotCurrentUser({ queryKey: currentUserKeys.all })).toBe(false);
    expect(resources.filter(({ name }) => name !== "currentUser").every(({ prefix }) => isNotCurrentUser({ queryKey: prefix }))).toBe(true);
  });

  // A key written out elsewhere is a second factory for its resource, and the next change of the key
  // scheme would miss it. Looked for where the cache takes a key (a `queryKey` member, the key
  // argument of the cache's methods, an editor's `invalidate` list), in anything named like a key
  // factory, and the user's key by its name.
  it("are written nowhere in the web UI but here", () => {
    const src = path.resolve(import.meta.dirname, "..");
    const files = (fs.readdirSync(src, { recursive: true }) as string[]).filter(
      (file) => /\.tsx?$/.test(file) && !file.endsWith(".d.ts") && !/\.test\.tsx?$/.test(file) && !file.startsWith(`test${path.sep}`),
    );
    type Node = { type?: string; start: number; [member: string]: unknown };
    const isNode = (value: unknown): value is Node => typeof value === "object" && value !== null && !Array.isArray(value);
    const written: string[] = [];
    for (const file of files) {
      if (file === path.join("lib", "query-keys.ts")) continue;
      const text = fs.readFileSync(path.join(src, file), "utf8");
      const report = (node: Node) => written.push(`${file}:${text.slice(0, node.start).split("\n").length}: ${text.slice(node.start, node.start + 50)}`);
      // An array literal (or one with `as const`) that starts with a resource's name.
      const checkKey = (node: unknown) => {
        const array = isNode(node) && node.type === "TSAsExpression" ? node.expression : node;
        if (!isNode(array) || array.type !== "ArrayExpression") return;
        const [first] = array.elements as unknown[];
        if (isNode(first) && first.type === "Literal" && typeof first.value === "string" && RESOURCE_NAMES.has(first.value)) report(array);
      };
      const walk = (node: unknown) => {
        if (Array.isArray(node)) return node.forEach(walk);
        if (!isNode(node)) return;
        if (node.type === "Literal" && node.value === "currentUser") report(node);
        // A factory of its own: a `…Keys` or `…Key` made of such arrays.
        if (node.type === "VariableDeclarator" && isNode(node.id) && /keys?$/i.test(node.id.name as string)) {
          const everyArray = (inner: unknown): void => {
            if (Array.isArray(inner)) return inner.forEach(everyArray);
            if (!isNode(inner)) return;
            if (inner.type === "ArrayExpression") checkKey(inner);
            Object.values(inner).forEach(everyArray);
          };
          everyArray(node.init);
        }
        if (node.type === "Property" && isNode(node.key) && node.key.type === "Identifier") {
          if (node.key.name === "queryKey") checkKey(node.value);
          if (node.key.name === "invalidate" && isNode(node.value) && node.value.type === "ArrayExpression") (node.value.elements as unknown[]).forEach(checkKey);
        }
        if (node.type === "CallExpression" && isNode(node.callee) && node.callee.type === "MemberExpression" && isNode(node.callee.property)) {
          if (CACHE_METHODS.has(node.callee.property.name as string)) checkKey((node.arguments as unknown[])[0]);
        }
        Object.values(node).forEach(walk);
      };
      walk(parseAst(text, { lang: file.endsWith(".tsx") ? "tsx" : "ts" }));
    }
    expect(written).toStrictEqual([]);
  });
});
