// The query cache's keys, one factory per resource. A key starts with the resource's name, then the
// database id where the data belongs to one, then sub-keys; writes invalidate by prefix, so each
// member of a factory is built on the factory's shorter keys.
import type { QueryKey } from "@tanstack/react-query";
import type { ItemSearchQuery } from "@/api/records";

export const currentUserKeys = { all: ["currentUser"] as const };

/** Every query but the signed-in user's: what a sign-out or a change of server drops. */
export const isNotCurrentUser = ({ queryKey }: { queryKey: QueryKey }) => queryKey[0] !== currentUserKeys.all[0];

export const databaseKeys = { all: ["databases"] as const };

export const identityKeys = { all: ["identities"] as const };

export const passkeyKeys = { all: ["passkeys"] as const };

const items = ["items"] as const;
const itemSearches = (databaseId: number) => [...items, "search", databaseId] as const;
export const itemKeys = {
  all: items,
  detail: (itemId: number) => [...items, "detail", itemId] as const,
  search: (databaseId: number, query: ItemSearchQuery) => [...itemSearches(databaseId), query] as const,
  dashboardRecent: (databaseId: number) => [...itemSearches(databaseId), "dashboard-recent"] as const,
  warranty: (databaseId: number, status: string) => [...itemSearches(databaseId), "warranty", status] as const,
  searchContext: (databaseId: number) => [...items, "search-context", databaseId] as const,
};

/** A resource of one list per database, under the resource's name and the database id. */
function listPerDatabase<Name extends string>(name: Name) {
  const all = [name] as const;
  return { all, list: (databaseId: number) => [...all, databaseId] as const };
}

export const itemFilterKeys = listPerDatabase("item-filters");

export const tagKeys = listPerDatabase("tags");

export const statsKeys = {
  all: ["stats"] as const,
  show: (databaseId: number) => [...statsKeys.all, databaseId] as const,
};

export const loanKeys = {
  all: ["loans"] as const,
  active: (databaseId: number) => [...loanKeys.all, "active", databaseId] as const,
};

export const categoryKeys = { all: ["categories"] as const };

export const categoryFieldValueKeys = {
  all: ["category-field-values"] as const,
  forCategory: (databaseId: number, categoryId: string | null) =>
    [...categoryFieldValueKeys.all, databaseId, categoryId ?? "none"] as const,
};

/** The reference lists, each its own resource under its own name. */
export const REFERENCE_LISTS = [
  "locations",
  "conditions",
  "statuses",
  "owners",
  "assignees",
  "borrowers",
  "sources",
  "acquisition-types",
  "warranty-types",
  "identifier-types",
] as const;
export type ReferenceListName = (typeof REFERENCE_LISTS)[number];

export const referenceListKeys = {
  all: (name: ReferenceListName) => [name] as const,
  list: (name: ReferenceListName, databaseId: number) => [...referenceListKeys.all(name), databaseId] as const,
};

export const memberKeys = listPerDatabase("database-members");

export const exportKeys = listPerDatabase("database-exports");

export const labelProfileKeys = { all: ["label_profiles"] as const };

export const desktopPrintingKeys = {
  config: ["desktop-printing-config"] as const,
  systemPrinters: ["desktop-system-printers"] as const,
};
