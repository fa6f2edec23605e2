import { readSearchResult, withList } from "./answers";
import { apiRequest, type EncodedJson } from "./client";
import type {
  BulkChanges,
  Category,
  DatabaseStats,
  Item,
  ItemSearchContext,
  ItemSearchQuery,
  ItemSearchResult,
  LabelProfile,
  LookupMatch,
  RenderedLabel,
  SavedItemFilter,
  SavedItemFilterDefinition,
  Tag,
  Upload,
  UploadFile,
} from "./records";

/** Category ids and field names are free text: each is one percent-encoded path segment. */
const segment = (text: string) => encodeURIComponent(text);

export const categoriesApi = {
  list: () => apiRequest<{ categories: Category[] }>("/categories").then(withList("categories")),
};

export const fieldValuesApi = {
  list: (db: number, category: string, field: string) =>
    apiRequest<{ values: string[] }>(`/databases/${db}/categories/${segment(category)}/fields/${segment(field)}/values`),
  listForCategory: (db: number, category: string) =>
    apiRequest<{ values_by_field: Record<string, string[]> }>(
      `/databases/${db}/categories/${segment(category)}/field_values`,
    ),
};

export const tagsApi = {
  list: (db: number) => apiRequest<{ tags: Tag[] }>(`/databases/${db}/tags`).then(withList("tags")),
};

export const uploadsApi = {
  create: (db: number, file: UploadFile) =>
    apiRequest<{ upload: Upload }>(`/databases/${db}/uploads`, { method: "POST", body: { file } }),
  createDocument: (db: number, file: UploadFile) =>
    apiRequest<{ upload: Upload }>(`/databases/${db}/document_uploads`, { method: "POST", body: { file } }),
  /** The same requests with the body `{ file }` already encoded. */
  createEncoded: (db: number, body: EncodedJson) =>
    apiRequest<{ upload: Upload }>(`/databases/${db}/uploads`, { method: "POST", body }),
  createDocumentEncoded: (db: number, body: EncodedJson) =>
    apiRequest<{ upload: Upload }>(`/databases/${db}/document_uploads`, { method: "POST", body }),
};

export const itemsApi = {
  /** Members left out take the service's defaults. */
  search: (db: number, query: Partial<ItemSearchQuery>) =>
    apiRequest<unknown>(`/databases/${db}/items/search`, { method: "POST", body: { query } }).then(
      (answer): ItemSearchResult => readSearchResult(answer, query),
    ),
  searchContext: (db: number) => apiRequest<ItemSearchContext>(`/databases/${db}/items/search_context`),
  show: (itemId: number) => apiRequest<{ item: Item }>(`/items/${itemId}`),
  /** Sends no body. */
  duplicate: (itemId: number) => apiRequest<{ item: Item }>(`/items/${itemId}/duplicate`, { method: "POST" }),
  renderLabel: (itemId: number, props: { label_profile: { id: string } }) =>
    apiRequest<{ label: RenderedLabel }>(`/items/${itemId}/render_label`, {
      method: "POST",
      body: { properties: props },
    }),
  create: (db: number, props: Record<string, unknown>) =>
    apiRequest<{ item: Item }>(`/databases/${db}/items`, { method: "POST", body: { properties: props } }),
  update: (itemId: number, props: Record<string, unknown>) =>
    apiRequest(`/items/${itemId}`, { method: "PATCH", body: { properties: props } }),
  bulkUpdate: (db: number, ids: number[], props: BulkChanges) =>
    apiRequest<{ updated_count: number }>(`/databases/${db}/items/bulk_update`, {
      method: "PATCH",
      body: { item_ids: ids, properties: props },
    }),
  destroy: (itemId: number) => apiRequest(`/items/${itemId}`, { method: "DELETE" }),
};

export const labelProfilesApi = {
  listAll: () => apiRequest<{ label_profiles: LabelProfile[] }>("/label_profiles").then(withList("label_profiles")),
};

export const itemFiltersApi = {
  list: (db: number) =>
    apiRequest<{ item_filters: SavedItemFilter[] }>(`/databases/${db}/item_filters`).then(withList("item_filters")),
  create: (db: number, props: { name: string; definition: SavedItemFilterDefinition }) =>
    apiRequest<{ item_filter: SavedItemFilter }>(`/databases/${db}/item_filters`, {
      method: "POST",
      body: { properties: props },
    }),
  update: (filterId: number, props: { definition: SavedItemFilterDefinition }) =>
    apiRequest<{ item_filter: SavedItemFilter }>(`/item_filters/${filterId}`, {
      method: "PATCH",
      body: { properties: props },
    }),
  destroy: (filterId: number) => apiRequest(`/item_filters/${filterId}`, { method: "DELETE" }),
};

export const lookupsApi = {
  create: (db: number, props: { term: string; category: string }) =>
    apiRequest<{ match: LookupMatch | null }>(`/databases/${db}/lookups`, {
      method: "POST",
      body: { properties: props },
    }),
};

export const statsApi = {
  show: (db: number) => apiRequest<{ stats: DatabaseStats }>(`/databases/${db}/stats`),
};
