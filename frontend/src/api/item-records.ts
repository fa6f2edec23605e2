import { withList } from "./answers";
import { apiRequest } from "./client";
import type { ActiveLoan, EntityRef } from "./records";

export interface LoanProps {
  borrower: EntityRef;
  loaned_on: string;
  notes: string | null;
}

export interface AcquisitionProps {
  acquisition_type: EntityRef;
  source: EntityRef;
  date?: string | null;
  cost?: string | number | null;
  reference?: string | null;
  notes?: string | null;
  manufacturer_warranty_years?: number | null;
}

export interface WarrantyProps {
  warranty_type: EntityRef;
  expires_on: string;
  cost?: string | number | null;
  notes?: string | null;
}

export interface IdentifierProps {
  identifier_type: EntityRef;
  identifier: string;
}

export const loansApi = {
  listActive: (db: number) => apiRequest<{ loans: ActiveLoan[] }>(`/databases/${db}/loans/active`).then(withList("loans")),
  create: (itemId: number, props: LoanProps) =>
    apiRequest(`/items/${itemId}/loans`, { method: "POST", body: { properties: props } }),
  /** Without properties the body is the empty object. */
  markReturned: (loanId: number, props?: Record<string, unknown>) =>
    apiRequest(`/loans/${loanId}/return`, { method: "PATCH", body: props === undefined ? {} : { properties: props } }),
};

export const acquisitionApi = {
  upsert: (itemId: number, props: AcquisitionProps) =>
    apiRequest(`/items/${itemId}/acquisition`, { method: "PATCH", body: { properties: props } }),
  destroy: (itemId: number) => apiRequest(`/items/${itemId}/acquisition`, { method: "DELETE" }),
};

export const warrantiesApi = {
  create: (itemId: number, props: WarrantyProps) =>
    apiRequest(`/items/${itemId}/warranties`, { method: "POST", body: { properties: props } }),
  update: (warrantyId: number, props: WarrantyProps) =>
    apiRequest(`/warranties/${warrantyId}`, { method: "PATCH", body: { properties: props } }),
  destroy: (warrantyId: number) => apiRequest(`/warranties/${warrantyId}`, { method: "DELETE" }),
};

export const identifiersApi = {
  create: (itemId: number, props: IdentifierProps) =>
    apiRequest(`/items/${itemId}/identifiers`, { method: "POST", body: { properties: props } }),
  update: (identifierId: number, props: IdentifierProps) =>
    apiRequest(`/identifiers/${identifierId}`, { method: "PATCH", body: { properties: props } }),
  destroy: (identifierId: number) => apiRequest(`/identifiers/${identifierId}`, { method: "DELETE" }),
};
