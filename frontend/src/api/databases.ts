import { withList } from "./answers";
import { apiRequest } from "./client";
import type { Database, ExportsAnswer, InvitationAnswer, MembersAnswer } from "./records";

export interface DatabaseProps {
  name: string;
  item_number_prefix: string;
  first_item_number: number;
  next_item_number: number;
  item_number_padding: number;
}

export const databasesApi = {
  list: () => apiRequest<{ databases: Database[] }>("/databases").then(withList("databases")),
  create: (name: string) =>
    apiRequest<{ database: Database }>("/databases", { method: "POST", body: { properties: { name } } }),
  update: (db: number, props: Partial<DatabaseProps>) =>
    apiRequest<{ database: Database }>(`/databases/${db}`, { method: "PATCH", body: { properties: props } }),
  /** The service deletes the database in the background. */
  destroy: (db: number) => apiRequest(`/databases/${db}`, { method: "DELETE" }),
};

export const exportsApi = {
  list: (db: number) => apiRequest<ExportsAnswer>(`/databases/${db}/exports`).then(withList("exports")),
  /** Sends no body; a refusal is the error `export_unavailable`. */
  create: (db: number) => apiRequest(`/databases/${db}/exports`, { method: "POST" }),
};

export const membersApi = {
  list: (db: number) =>
    apiRequest<MembersAnswer>(`/databases/${db}/members`).then(withList("members")).then(withList("invitations")),
  invite: (db: number, email: string) =>
    apiRequest<InvitationAnswer>(`/databases/${db}/invitations`, { method: "POST", body: { properties: { email } } }),
  remove: (membershipId: number) => apiRequest(`/memberships/${membershipId}`, { method: "DELETE" }),
  cancelInvitation: (invitationId: number) =>
    apiRequest(`/database_invitations/${invitationId}`, { method: "DELETE" }),
};
