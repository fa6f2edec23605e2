import { beforeEach, describe, expect, it } from "vitest";
import { recordFetch } from "@/test/fetch-recorder";
import * as account from "./account";
import * as catalogueClients from "./catalogue";
import * as databases from "./databases";
import * as itemRecords from "./item-records";
import { resetOriginStoreForTests } from "./origin";
import * as referenceListClients from "./reference-lists";
import type { DefaultableListClient } from "./reference-lists";
import { DEFAULT_BACKEND_ORIGIN } from "./settings";

// The resource clients, as one set named like the cases below.
const api = { ...account, ...catalogueClients, ...databases, ...itemRecords, ...referenceListClients };

type Case = [name: string, call: () => Promise<unknown>, method: string, path: string, body?: unknown];

const NO_BODY = undefined;
const props = { name: "Attic" };

const catalogue: Case[] = [
  ["authApi.config", () => api.authApi.config(), "GET", "/config"],
  ["authApi.exchange", () => api.authApi.exchange("c0de", "v3rifier"), "POST", "/auth/exchange",
    { properties: { code: "c0de", code_verifier: "v3rifier" } }],
  ["authApi.currentUser", () => api.authApi.currentUser(), "GET", "/user"],
  ["authApi.updateUser", () => api.authApi.updateUser({ name: "Ada" }), "PATCH", "/user", { properties: { name: "Ada" } }],
  ["authApi.logout", () => api.authApi.logout(), "DELETE", "/sessions/current"],
  ["passkeysApi.list", () => api.passkeysApi.list(), "GET", "/passkeys"],
  ["passkeysApi.destroy", () => api.passkeysApi.destroy(4), "DELETE", "/passkeys/4"],
  ["passkeysApi.registerStart", () => api.passkeysApi.registerStart(), "POST", "/passkeys/register/start", NO_BODY],
  ["passkeysApi.registerComplete",
    () => api.passkeysApi.registerComplete({ name: "Laptop", challenge_token: "t", credential: "{}" }),
    "POST", "/passkeys/register/complete", { properties: { name: "Laptop", challenge_token: "t", credential: "{}" } }],
  ["identitiesApi.list", () => api.identitiesApi.list(), "GET", "/identities"],
  ["identitiesApi.destroy", () => api.identitiesApi.destroy(8), "DELETE", "/identities/8"],
  ["databasesApi.list", () => api.databasesApi.list(), "GET", "/databases"],
  ["databasesApi.create", () => api.databasesApi.create("Home"), "POST", "/databases", { properties: { name: "Home" } }],
  ["databasesApi.update", () => api.databasesApi.update(3, { name: "Flat", item_number_padding: 4 }), "PATCH",
    "/databases/3", { properties: { name: "Flat", item_number_padding: 4 } }],
  ["databasesApi.destroy", () => api.databasesApi.destroy(3), "DELETE", "/databases/3"],
  ["exportsApi.list", () => api.exportsApi.list(3), "GET", "/databases/3/exports"],
  ["exportsApi.create", () => api.exportsApi.create(3), "POST", "/databases/3/exports", NO_BODY],
  ["membersApi.list", () => api.membersApi.list(3), "GET", "/databases/3/members"],
  ["membersApi.invite", () => api.membersApi.invite(3, "a@b.test"), "POST", "/databases/3/invitations",
    { properties: { email: "a@b.test" } }],
  ["membersApi.remove", () => api.membersApi.remove(11), "DELETE", "/memberships/11"],
  ["membersApi.cancelInvitation", () => api.membersApi.cancelInvitation(12), "DELETE", "/database_invitations/12"],
  ["categoriesApi.list", () => api.categoriesApi.list(), "GET", "/categories"],
  ["fieldValuesApi.list", () => api.fieldValuesApi.list(3, "board games/2", "play time"), "GET",
    "/databases/3/categories/board%20games%2F2/fields/play%20time/values"],
  ["fieldValuesApi.listForCategory", () => api.fieldValuesApi.listForCategory(3, "a/b c?"), "GET",
    "/databases/3/categories/a%2Fb%20c%3F/field_values"],
  ["tagsApi.list", () => api.tagsApi.list(3), "GET", "/databases/3/tags"],
  ["loansApi.listActive", () => api.loansApi.listActive(3), "GET", "/databases/3/loans/active"],
  ["loansApi.create", () => api.loansApi.create(7, { borrower: { name: "Sam" }, loaned_on: "2024-02-29", notes: null }),
    "POST", "/items/7/loans", { properties: { borrower: { name: "Sam" }, loaned_on: "2024-02-29", notes: null } }],
  ["loansApi.markReturned without properties", () => api.loansApi.markReturned(5), "PATCH", "/loans/5/return", {}],
  ["loansApi.markReturned with properties", () => api.loansApi.markReturned(5, { returned_on: "2024-03-01" }), "PATCH",
    "/loans/5/return", { properties: { returned_on: "2024-03-01" } }],
  ["uploadsApi.create", () => api.uploadsApi.create(3, { filename: "a.png", content_type: "image/png", data: "QQ==" }),
    "POST", "/databases/3/uploads", { file: { filename: "a.png", content_type: "image/png", data: "QQ==" } }],
  ["uploadsApi.createDocument",
    () => api.uploadsApi.createDocument(3, { filename: "a.pdf", content_type: "application/pdf", data: "QQ==" }),
    "POST", "/databases/3/document_uploads", { file: { filename: "a.pdf", content_type: "application/pdf", data: "QQ==" } }],
  ["itemsApi.search", () => api.itemsApi.search(3, { text: "lamp", page: 2 }), "POST", "/databases/3/items/search",
    { query: { text: "lamp", page: 2 } }],
  ["itemsApi.searchContext", () => api.itemsApi.searchContext(3), "GET", "/databases/3/items/search_context"],
  ["itemsApi.show", () => api.itemsApi.show(7), "GET", "/items/7"],
  ["itemsApi.duplicate", () => api.itemsApi.duplicate(7), "POST", "/items/7/duplicate", NO_BODY],
  ["itemsApi.renderLabel", () => api.itemsApi.renderLabel(7, { label_profile: { id: "dk-62" } }), "POST",
    "/items/7/render_label", { properties: { label_profile: { id: "dk-62" } } }],
  ["itemsApi.create", () => api.itemsApi.create(3, { name: "Lamp" }), "POST", "/databases/3/items",
    { properties: { name: "Lamp" } }],
  ["itemsApi.update", () => api.itemsApi.update(7, { name: "Desk lamp" }), "PATCH", "/items/7",
    { properties: { name: "Desk lamp" } }],
  ["itemsApi.bulkUpdate", () => api.itemsApi.bulkUpdate(3, [7, 9], { location: { id: 2 } }), "PATCH",
    "/databases/3/items/bulk_update", { item_ids: [7, 9], properties: { location: { id: 2 } } }],
  ["itemsApi.destroy", () => api.itemsApi.destroy(7), "DELETE", "/items/7"],
  ["labelProfilesApi.listAll", () => api.labelProfilesApi.listAll(), "GET", "/label_profiles"],
  ["itemFiltersApi.list", () => api.itemFiltersApi.list(3), "GET", "/databases/3/item_filters"],
  ["itemFiltersApi.create", () => api.itemFiltersApi.create(3, { name: "Lent", definition: { text: "", filters: [], sort: "name_asc" } }), "POST",
    "/databases/3/item_filters", { properties: { name: "Lent", definition: { text: "", filters: [], sort: "name_asc" } } }],
  ["itemFiltersApi.update", () => api.itemFiltersApi.update(6, { definition: { text: "", filters: [], sort: "name_asc" } }), "PATCH",
    "/item_filters/6", { properties: { definition: { text: "", filters: [], sort: "name_asc" } } }],
  ["itemFiltersApi.destroy", () => api.itemFiltersApi.destroy(6), "DELETE", "/item_filters/6"],
  ["acquisitionApi.upsert", () => api.acquisitionApi.upsert(7, { acquisition_type: { id: 1 }, source: null }), "PATCH",
    "/items/7/acquisition", { properties: { acquisition_type: { id: 1 }, source: null } }],
  ["acquisitionApi.destroy", () => api.acquisitionApi.destroy(7), "DELETE", "/items/7/acquisition"],
  ["warrantiesApi.create", () => api.warrantiesApi.create(7, { warranty_type: { name: "Extended" }, expires_on: "2030-01-01" }),
    "POST", "/items/7/warranties", { properties: { warranty_type: { name: "Extended" }, expires_on: "2030-01-01" } }],
  ["warrantiesApi.update",
    () => api.warrantiesApi.update(2, { warranty_type: { id: 1 }, expires_on: "2030-01-01", cost: null, notes: null }),
    "PATCH", "/warranties/2",
    { properties: { warranty_type: { id: 1 }, expires_on: "2030-01-01", cost: null, notes: null } }],
  ["warrantiesApi.destroy", () => api.warrantiesApi.destroy(2), "DELETE", "/warranties/2"],
  ["lookupsApi.create", () => api.lookupsApi.create(3, { term: "9780131103627", category: "books" }), "POST",
    "/databases/3/lookups", { properties: { term: "9780131103627", category: "books" } }],
  ["statsApi.show", () => api.statsApi.show(3), "GET", "/databases/3/stats"],
  ["identifiersApi.create", () => api.identifiersApi.create(7, { identifier_type: { id: 1 }, identifier: "SN-1" }),
    "POST", "/items/7/identifiers", { properties: { identifier_type: { id: 1 }, identifier: "SN-1" } }],
  ["identifiersApi.update", () => api.identifiersApi.update(4, { identifier_type: { id: 1 }, identifier: "SN-2" }),
    "PATCH", "/identifiers/4", { properties: { identifier_type: { id: 1 }, identifier: "SN-2" } }],
  ["identifiersApi.destroy", () => api.identifiersApi.destroy(4), "DELETE", "/identifiers/4"],
];

const referenceLists = [
  ["locationsApi", api.locationsApi, "locations", true],
  ["conditionsApi", api.conditionsApi, "conditions", true],
  ["statusesApi", api.statusesApi, "statuses", true],
  ["ownersApi", api.ownersApi, "owners", true],
  ["assigneesApi", api.assigneesApi, "assignees", false],
  ["borrowersApi", api.borrowersApi, "borrowers", false],
  ["acquisitionTypesApi", api.acquisitionTypesApi, "acquisition_types", false],
  ["warrantyTypesApi", api.warrantyTypesApi, "warranty_types", false],
  ["identifierTypesApi", api.identifierTypesApi, "identifier_types", false],
  ["sourcesApi", api.sourcesApi, "sources", false],
] as const;

const referenceCases: Case[] = referenceLists.flatMap(([name, client, plural, hasDefault]): Case[] => [
  [`${name}.list`, () => client.list(3), "GET", `/databases/3/${plural}`],
  [`${name}.create`, () => client.create(3, props), "POST", `/databases/3/${plural}`, { properties: props }],
  [`${name}.update`, () => client.update(9, props), "PATCH", `/${plural}/9`, { properties: props }],
  [`${name}.destroy`, () => client.destroy(9), "DELETE", `/${plural}/9`],
  ...(hasDefault
    ? ([
        [`${name}.makeDefault`, () => (client as DefaultableListClient<string, unknown, unknown>).makeDefault(9),
          "PATCH", `/${plural}/9/default`, NO_BODY],
        [`${name}.clearDefault`, () => (client as DefaultableListClient<string, unknown, unknown>).clearDefault(9),
          "DELETE", `/${plural}/9/default`],
      ] satisfies Case[])
    : []),
]);

describe("resource clients", () => {
  beforeEach(() => resetOriginStoreForTests());

  it.each([...catalogue, ...referenceCases])("%s sends %s %s", async (_name, call, method, path, body) => {
    const { requests } = recordFetch();
    await call();
    expect(requests).toHaveLength(1);
    const [request] = requests;
    expect(request!.method).toBe(method);
    expect(request!.url).toBe(`${DEFAULT_BACKEND_ORIGIN}/api/v1${path}`);
    expect(request!.credentials).toBe("include");
    expect(request!.headers["accept"]).toBe("application/json");
    if (body === undefined) {
      expect(request!.body).toBeUndefined();
      expect(request!.headers).not.toHaveProperty("content-type");
    } else {
      expect(JSON.parse(request!.body!)).toStrictEqual(body);
      expect(request!.headers["content-type"]).toBe("application/json");
    }
  });

  it("returns the answer of its one request unchanged", async () => {
    recordFetch(() => Response.json({ locations: [{ id: 2, name: "Attic", items_count: 1, default: false }], extra: 1 }));
    await expect(api.locationsApi.list(3)).resolves.toStrictEqual({
      locations: [{ id: 2, name: "Attic", items_count: 1, default: false }],
      extra: 1,
    });
  });
});
