// The service's records, one per table row (src/store/migrations.ts has the schema), referring to
// each other by id. Wire forms (what answers carry) are built from these by the resource modules;
// nothing here is sent as it stands.

/** Unix seconds. */
export type Timestamp = number;

export interface UserRecord {
  id: number;
  name: string;
  email: string;
  created_at: Timestamp;
}

/** A signed-in session: a desktop bearer token or a website cookie. Only the token's SHA-256 is kept. */
export interface SessionRecord {
  id: number;
  user_id: number;
  kind: "bearer" | "cookie";
  token_sha256: string;
  created_at: Timestamp;
}

export interface DatabaseRecord {
  id: number;
  name: string;
  item_number_prefix: string;
  first_item_number: number;
  next_item_number: number;
  item_number_padding: number;
  created_at: Timestamp;
}

export type Role = "owner" | "editor";

export interface MembershipRecord {
  id: number;
  database_id: number;
  user_id: number;
  role: Role;
  created_at: Timestamp;
}

export interface PasskeyRecord {
  id: number;
  user_id: number;
  name: string;
  credential_id: string;
  /** The credential as the browser serialised it (JSON text). */
  credential: string;
  created_at: Timestamp;
  last_used_at: Timestamp | null;
}

export interface IdentityRecord {
  id: number;
  user_id: number;
  provider: string;
  email: string | null;
  created_at: Timestamp;
  last_signed_in_at: Timestamp | null;
}

export const REFERENCE_KINDS = [
  "locations",
  "conditions",
  "statuses",
  "owners",
  "assignees",
  "sources",
  "borrowers",
  "acquisition_types",
  "warranty_types",
  "identifier_types",
] as const;

export type ReferenceKind = (typeof REFERENCE_KINDS)[number];

export interface ReferenceRecord {
  id: number;
  database_id: number;
  kind: ReferenceKind;
  name: string;
  /** Owners, assignees and sources only. */
  type: string | null;
  /** Sources only. */
  logo_url: string | null;
  /** Locations, conditions, statuses and owners only. */
  default: boolean;
  created_at: Timestamp;
}

export interface CategoryField {
  name: string;
  label: string;
  type: "string" | "number" | "date" | "boolean";
  selectable: boolean;
  options: string[];
  unit?: string;
}

/** Categories are global, the same for every database. */
export interface CategoryRecord {
  id: string;
  name: string;
  icon?: string;
  fields: CategoryField[];
  warranty_applicable: boolean;
  name_template: string | null;
  name_label: string;
}

export interface TagRecord {
  id: number;
  database_id: number;
  name: string;
  color: string | null;
}

export interface AcquisitionRecord {
  item_id: number;
  acquisition_type_id: number | null;
  source_id: number | null;
  date: string | null;
  cost: string | null;
  reference: string | null;
  notes: string | null;
}

export interface ImageRecord {
  id: number;
  primary: boolean;
  /** The stored file; the addresses below are then made from it. */
  upload_id?: number;
  url: string;
  medium_url: string;
  thumb_url: string;
  filename: string;
}

export interface DocumentRecord {
  id: number;
  /** The stored file; the address is then made from it. */
  upload_id?: number;
  filename: string;
  content_type: string;
  byte_size: number;
  url: string;
}

export type UploadKind = "image" | "document";

/** A stored file; its bytes are in the data folder (or in memory without one) under `stored_name`. */
export interface UploadRecord {
  id: number;
  database_id: number;
  user_id: number | null;
  kind: UploadKind;
  filename: string;
  content_type: string;
  byte_size: number;
  sha256: string;
  stored_name: string;
  created_at: number;
  /** What a write names the upload by; attachable once. */
  signed_id: string;
  /** The capability part of the file's address. */
  file_key: string;
  attached_at: number | null;
}

export interface ItemRecord {
  id: number;
  database_id: number;
  /** The number part of the item tag, as it was given out. */
  item_number: number;
  item_tag: string;
  name: string;
  sub_text: string | null;
  notes: string | null;
  category_id: string | null;
  properties: { key: string; value: string | null }[];
  /** From item_tags, in the item's order. */
  tag_ids: number[];
  status_id: number | null;
  condition_id: number | null;
  location_id: number | null;
  owner_id: number | null;
  assignee_id: number | null;
  /** From acquisitions (one row per item at most). */
  acquisition: AcquisitionRecord | null;
  images: ImageRecord[];
  documents: DocumentRecord[];
  created_at: Timestamp;
  updated_at: Timestamp;
}

export interface WarrantyRecord {
  id: number;
  item_id: number;
  warranty_type_id: number | null;
  expires_on: string;
  cost: string | null;
  notes: string | null;
}

export interface IdentifierRecord {
  id: number;
  item_id: number;
  identifier_type_id: number | null;
  identifier: string;
}

export interface LoanRecord {
  id: number;
  item_id: number;
  /** Null once the borrower was deleted after the item came back. */
  borrower_id: number | null;
  loaned_on: string;
  notes: string | null;
  returned_on: string | null;
}

/** An item as its own table holds it: tags and acquisition live in their own tables. */
export type ItemRow = Omit<ItemRecord, "tag_ids" | "acquisition">;

/** A category as its table holds it (position keeps the service's order). */
export type CategoryRow = CategoryRecord & { position: number };

/** An invitation to a database for an address that has no account yet; accepted at its first sign-in. */
export interface InvitationRecord {
  id: number;
  database_id: number;
  email: string;
  role: Role;
  invited_by: number | null;
  token_sha256: string | null;
  created_at: Timestamp;
  accepted_at: Timestamp | null;
}

export type ExportStatus = "pending" | "generating" | "ready" | "removed" | "failed";

/** A full export of a database; the archive's bytes live in the data folder under stored_name. */
export interface ExportRecord {
  id: number;
  database_id: number;
  user_id: number | null;
  format: string;
  status: ExportStatus;
  stored_name: string | null;
  byte_size: number | null;
  created_at: Timestamp;
  finished_at: Timestamp | null;
  archive_filename: string | null;
  expires_at: Timestamp | null;
  removed_at: Timestamp | null;
  failure_message: string | null;
  /** The secret the download address is signed with; dropped with the archive. */
  download_secret: string | null;
}
