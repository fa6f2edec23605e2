import { withList } from "./answers";
import { apiRequest } from "./client";

// The ten per-database reference lists. Every record has an integer id and a name.

export type OwnerType = "self" | "partner" | "child" | "parent" | "employer" | "joint_ownership";
export type SourceType = "retail_store" | "ecommerce_store" | "family" | "friend";
export type AssigneeType = "person" | "room" | "role" | "other";

interface Named {
  id: number;
  name: string;
}
interface Defaultable {
  default: boolean;
}

export interface Location extends Named, Defaultable {
  items_count: number;
}
export interface Condition extends Named, Defaultable {
  items_count: number;
}
export interface Status extends Named, Defaultable {
  items_count: number;
}
export interface Owner extends Named, Defaultable {
  type: OwnerType | null;
  items_count: number;
}
export interface Assignee extends Named {
  type: AssigneeType | null;
  items_count: number;
}
export interface Source extends Named {
  type: SourceType | null;
  logo_url: string | null;
  acquisitions_count: number;
}
export type Borrower = Named;
export interface AcquisitionType extends Named {
  acquisitions_count: number;
}
export interface WarrantyType extends Named {
  warranties_count: number;
}
export interface IdentifierType extends Named {
  identifiers_count: number;
}

/** What a create or update writes under `properties`. */
export interface NameProps {
  name: string;
}
export interface TypedProps<T extends string> {
  name: string;
  /** Omitted on create when none is chosen; null on update clears it. */
  type?: T | null;
}
export interface SourceProps extends TypedProps<SourceType> {
  /** An upload's signed id; null on update removes the logo; omitted keeps it. */
  logo?: string | null;
}

/** Every method returns its one request's answer; a list answer holds the list under its plural. */
export interface ReferenceListClient<Plural extends string, Entry, Props> {
  list(db: number): Promise<{ [key in Plural]: Entry[] }>;
  create(db: number, props: Props): Promise<unknown>;
  update(id: number, props: Props): Promise<unknown>;
  destroy(id: number): Promise<unknown>;
}
export interface DefaultableListClient<Plural extends string, Entry, Props>
  extends ReferenceListClient<Plural, Entry, Props> {
  makeDefault(id: number): Promise<unknown>;
  clearDefault(id: number): Promise<unknown>;
}

function referenceListClient<Plural extends string, Entry, Props>(
  plural: Plural,
): ReferenceListClient<Plural, Entry, Props> {
  return {
    list: (db) => apiRequest<{ [key in Plural]: Entry[] }>(`/databases/${db}/${plural}`).then(withList(plural)),
    create: (db, props) => apiRequest(`/databases/${db}/${plural}`, { method: "POST", body: { properties: props } }),
    update: (id, props) => apiRequest(`/${plural}/${id}`, { method: "PATCH", body: { properties: props } }),
    destroy: (id) => apiRequest(`/${plural}/${id}`, { method: "DELETE" }),
  };
}

function defaultableListClient<Plural extends string, Entry, Props>(
  plural: Plural,
): DefaultableListClient<Plural, Entry, Props> {
  return {
    ...referenceListClient<Plural, Entry, Props>(plural),
    // Setting the default sends no body at all.
    makeDefault: (id) => apiRequest(`/${plural}/${id}/default`, { method: "PATCH" }),
    clearDefault: (id) => apiRequest(`/${plural}/${id}/default`, { method: "DELETE" }),
  };
}

export const locationsApi = defaultableListClient<"locations", Location, NameProps>("locations");
export const conditionsApi = defaultableListClient<"conditions", Condition, NameProps>("conditions");
export const statusesApi = defaultableListClient<"statuses", Status, NameProps>("statuses");
export const ownersApi = defaultableListClient<"owners", Owner, TypedProps<OwnerType>>("owners");
export const assigneesApi = referenceListClient<"assignees", Assignee, TypedProps<AssigneeType>>("assignees");
export const borrowersApi = referenceListClient<"borrowers", Borrower, NameProps>("borrowers");
export const acquisitionTypesApi = referenceListClient<"acquisition_types", AcquisitionType, NameProps>(
  "acquisition_types",
);
export const warrantyTypesApi = referenceListClient<"warranty_types", WarrantyType, NameProps>("warranty_types");
export const identifierTypesApi = referenceListClient<"identifier_types", IdentifierType, NameProps>(
  "identifier_types",
);
export const sourcesApi = referenceListClient<"sources", Source, SourceProps>("sources");
