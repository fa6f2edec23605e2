// The seven plain reference lists: each is the generic page with its client and its texts.
import {
  acquisitionTypesApi,
  borrowersApi,
  conditionsApi,
  identifierTypesApi,
  locationsApi,
  statusesApi,
  warrantyTypesApi,
  type AcquisitionType,
  type Borrower,
  type Condition,
  type IdentifierType,
  type Location,
  type Status,
  type WarrantyType,
} from "@/api/reference-lists";
import { counted } from "../settings-list";
import type { LookupListApi, LookupRecord } from "./lookup-api";
import type { ReferenceListName } from "@/lib/query-keys";

export interface LookupConfig<R extends LookupRecord = LookupRecord> {
  api: LookupListApi<R>;
  queryKey: ReferenceListName;
  title: string;
  description: string;
  noun: string;
  createDescription: string;
  placeholder: string;
  emptyMessage: string;
  rowMeta?: (record: R) => string;
  deleteDescription?: (record: R) => string;
}

interface ListClient<K extends string, R> {
  list: (db: number) => Promise<{ [key in K]: R[] }>;
  create: (db: number, props: { name: string }) => Promise<unknown>;
  update: (id: number, props: { name: string }) => Promise<unknown>;
  destroy: (id: number) => Promise<unknown>;
  makeDefault?: (id: number) => Promise<unknown>;
  clearDefault?: (id: number) => Promise<unknown>;
}

function lookupApi<K extends string, R extends LookupRecord>(
  key: K,
  client: ListClient<K, R>,
  withDefaults: boolean,
): LookupListApi<R> {
  const api: LookupListApi<R> = {
    list: async (db) => (await client.list(db))[key],
    create: (db, props) => client.create(db, props),
    update: (id, props) => client.update(id, props),
    destroy: (id) => client.destroy(id),
  };
  if (withDefaults && client.makeDefault && client.clearDefault) {
    api.makeDefault = client.makeDefault;
    api.clearDefault = client.clearDefault;
  }
  return api;
}

// "n item is currently assigned to this location. They'll keep ..." and its kin; 0 says only that
// the deletion is final.
function whenUsed(n: number, text: string): string {
  return n > 0 ? text : "This can't be undone.";
}

const itemsRow = (r: { items_count: number }) => counted(r.items_count, "item", "items");

export const locationsConfig: LookupConfig<Location> = {
  api: lookupApi("locations", locationsApi, true),
  queryKey: "locations",
  title: "Locations",
  description:
    "Where your stuff lives - rooms, buildings, vehicles, anywhere you'd point at and say \"it's over there\".",
  noun: "location",
  createDescription: "Where will items in this location live?",
  placeholder: "Living room",
  emptyMessage: "No locations yet. Add the first place you want to track.",
  rowMeta: itemsRow,
  deleteDescription: ({ items_count: n }) =>
    whenUsed(
      n,
      `${counted(n, "item is", "items are")} currently assigned to this location. They'll keep existing but will lose their location. This can't be undone.`,
    ),
};

export const conditionsConfig: LookupConfig<Condition> = {
  api: lookupApi("conditions", conditionsApi, true),
  queryKey: "conditions",
  title: "Conditions",
  description: "The condition labels you use when cataloging items, from mint to heavily used.",
  noun: "condition",
  createDescription: "What condition label should be available for this database?",
  placeholder: "Very good",
  emptyMessage: "No conditions yet. Add the first label you want to track.",
  rowMeta: itemsRow,
  deleteDescription: ({ items_count: n }) =>
    whenUsed(
      n,
      `${counted(n, "item is", "items are")} currently assigned to this condition. They'll keep existing but will lose their condition. This can't be undone.`,
    ),
};

export const statusesConfig: LookupConfig<Status> = {
  api: lookupApi("statuses", statusesApi, true),
  queryKey: "statuses",
  title: "Statuses",
  description: "The lifecycle states you use for items, like active, stored, or broken.",
  noun: "status",
  createDescription: "What status should be available for items?",
  placeholder: "Active",
  emptyMessage: "No statuses yet. Add the first status you want to track.",
  rowMeta: itemsRow,
  deleteDescription: ({ items_count: n }) =>
    whenUsed(n, `${counted(n, "item uses", "items use")} this status. Deleting it leaves those items without a status.`),
};

export const borrowersConfig: LookupConfig<Borrower> = {
  api: lookupApi("borrowers", borrowersApi, false),
  queryKey: "borrowers",
  title: "Borrowers",
  description: "People and organizations that can borrow items from this database.",
  noun: "borrower",
  createDescription: "Who should be available when lending an item out?",
  placeholder: "Jamie",
  emptyMessage: "No borrowers yet. Add the first person or organization you lend items to.",
};

export const acquisitionTypesConfig: LookupConfig<AcquisitionType> = {
  api: lookupApi("acquisition_types", acquisitionTypesApi, false),
  queryKey: "acquisition-types",
  title: "Acquisition Types",
  description: "The ways items enter your collection, such as purchases, gifts, or trades.",
  noun: "acquisition type",
  createDescription: "What kind of acquisition should be available for items?",
  placeholder: "Gift",
  emptyMessage: "No acquisition types yet. Add the first way items enter your collection.",
  rowMeta: (r) => counted(r.acquisitions_count, "acquisition", "acquisitions"),
  deleteDescription: ({ acquisitions_count: n }) =>
    whenUsed(
      n,
      `${counted(n, "acquisition is", "acquisitions are")} currently assigned to this type. They'll keep existing but will lose their acquisition type. This can't be undone.`,
    ),
};

export const warrantyTypesConfig: LookupConfig<WarrantyType> = {
  api: lookupApi("warranty_types", warrantyTypesApi, false),
  queryKey: "warranty-types",
  title: "Warranty Types",
  description: "The warranty coverage labels you use for asset tracking.",
  noun: "warranty type",
  createDescription: "What warranty type should be available for items?",
  placeholder: "Manufacturer",
  emptyMessage: "No warranty types yet. Add the first type of coverage you track.",
  rowMeta: (r) => counted(r.warranties_count, "warranty", "warranties"),
  deleteDescription: ({ warranties_count: n }) =>
    whenUsed(
      n,
      `${counted(n, "warranty uses", "warranties use")} this type. Remove those warranty records before deleting it.`,
    ),
};

export const identifierTypesConfig: LookupConfig<IdentifierType> = {
  api: lookupApi("identifier_types", identifierTypesApi, false),
  queryKey: "identifier-types",
  title: "Identifier Types",
  description: "The identifier labels you attach to items, like ISBN, serial number, or barcode.",
  noun: "identifier type",
  createDescription: "What identifier label should be available for items?",
  placeholder: "Serial number",
  emptyMessage: "No identifier types yet. Add the first identifier label you want to track.",
  rowMeta: (r) => counted(r.identifiers_count, "identifier", "identifiers"),
  deleteDescription: ({ identifiers_count: n }) =>
    whenUsed(
      n,
      `${counted(n, "identifier is", "identifiers are")} currently assigned to this type. Deleting the type also deletes those identifiers. This can't be undone.`,
    ),
};
