// What the generic reference-list page needs of a list's records and of its resource client.

export interface LookupRecord {
  id: number;
  name: string;
  default?: boolean;
}

export interface LookupListApi<R extends LookupRecord = LookupRecord> {
  list: (databaseId: number) => Promise<R[]>;
  create: (databaseId: number, props: { name: string }) => Promise<unknown>;
  update: (id: number, props: { name: string }) => Promise<unknown>;
  makeDefault?: (id: number) => Promise<unknown>;
  clearDefault?: (id: number) => Promise<unknown>;
  destroy: (id: number) => Promise<unknown>;
}
