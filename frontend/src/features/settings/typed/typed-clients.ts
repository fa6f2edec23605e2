// The owners, assignees and sources clients as the typed pages call them.
import { assigneesApi, ownersApi, sourcesApi, type Assignee, type Owner, type Source } from "@/api/reference-lists";
import type { TypedListClient, TypedProps } from "./typed-config";

type Props<C> = C extends { create: (db: number, props: infer P) => Promise<unknown> } ? P : never;

export const ownersClient: TypedListClient<Owner> = {
  list: async (db) => (await ownersApi.list(db)).owners,
  create: (db, props) => ownersApi.create(db, props as Props<typeof ownersApi>),
  update: (id, props) => ownersApi.update(id, props as Props<typeof ownersApi>),
  destroy: (id) => ownersApi.destroy(id),
};

export const assigneesClient: TypedListClient<Assignee> = {
  list: async (db) => (await assigneesApi.list(db)).assignees,
  create: (db, props) => assigneesApi.create(db, props as Props<typeof assigneesApi>),
  update: (id, props) => assigneesApi.update(id, props as Props<typeof assigneesApi>),
  destroy: (id) => assigneesApi.destroy(id),
};

export const sourcesClient: TypedListClient<Source> = {
  list: async (db) => (await sourcesApi.list(db)).sources,
  create: (db, props: TypedProps) => sourcesApi.create(db, props as Props<typeof sourcesApi>),
  update: (id, props: TypedProps) => sourcesApi.update(id, props as Props<typeof sourcesApi>),
  destroy: (id) => sourcesApi.destroy(id),
};
