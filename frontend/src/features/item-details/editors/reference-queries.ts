import { queryOptions } from "@tanstack/react-query";
import { categoriesApi, fieldValuesApi } from "@/api/catalogue";
import {
  acquisitionTypesApi,
  assigneesApi,
  borrowersApi,
  conditionsApi,
  identifierTypesApi,
  locationsApi,
  ownersApi,
  sourcesApi,
  statusesApi,
  warrantyTypesApi,
} from "@/api/reference-lists";
import { categoryFieldValueKeys, categoryKeys, referenceListKeys, type ReferenceListName } from "@/lib/query-keys";

// The lists the editors offer, under the keys every screen shares; each entry holds the list itself.
const lists = {
  locations: (db: number) => locationsApi.list(db).then((a) => a.locations),
  conditions: (db: number) => conditionsApi.list(db).then((a) => a.conditions),
  statuses: (db: number) => statusesApi.list(db).then((a) => a.statuses),
  owners: (db: number) => ownersApi.list(db).then((a) => a.owners),
  assignees: (db: number) => assigneesApi.list(db).then((a) => a.assignees),
  borrowers: (db: number) => borrowersApi.list(db).then((a) => a.borrowers),
  sources: (db: number) => sourcesApi.list(db).then((a) => a.sources),
  "acquisition-types": (db: number) => acquisitionTypesApi.list(db).then((a) => a.acquisition_types),
  "warranty-types": (db: number) => warrantyTypesApi.list(db).then((a) => a.warranty_types),
  "identifier-types": (db: number) => identifierTypesApi.list(db).then((a) => a.identifier_types),
} satisfies Record<ReferenceListName, unknown>;

export function referenceListQuery<K extends ReferenceListName>(name: K, db: number, enabled: boolean) {
  return queryOptions({
    queryKey: referenceListKeys.list(name, db),
    queryFn: () => lists[name](db) as ReturnType<(typeof lists)[K]>,
    enabled,
  });
}

export function categoryFieldValuesQuery(db: number, categoryId: string | null, enabled: boolean) {
  return queryOptions({
    queryKey: categoryFieldValueKeys.forCategory(db, categoryId),
    queryFn: async () => (await fieldValuesApi.listForCategory(db, categoryId ?? "none")).values_by_field,
    enabled: enabled && categoryId !== null,
  });
}

export function categoriesQuery() {
  return queryOptions({ queryKey: categoryKeys.all, queryFn: async () => (await categoriesApi.list()).categories });
}
