// Records of the service API as the web UI reads and writes them. Keys are the service's own.

/** The signed-in user (`user` of GET and PATCH /user). */
export interface User {
  id: number;
  name?: string;
  email: string;
}

/** One entry of the user's database list, with the user's role in it. */
export interface Database {
  id: number;
  name: string;
  /** "owner" or another role, shown as it comes. */
  role: string;
  item_number_prefix: string;
  first_item_number: number;
  next_item_number: number;
  item_number_padding: number;
}

/** How a write names a related record: an existing one, one to create by name, or none. */
export type EntityRef = { id: number } | { name: string } | null;

/** Unix seconds. */
export type Timestamp = number;

export interface Passkey {
  id: number;
  name: string;
  created_at: Timestamp;
  last_used_at?: Timestamp;
}

export interface PasskeyChallenge {
  /** JSON text of the WebAuthn creation options. */
  options: string;
  challenge_token: string;
}

export interface Identity {
  id: number;
  provider: string;
  email?: string;
  created_at: Timestamp;
  last_signed_in_at?: Timestamp;
}

/** A file sent ahead of a save; `data` is its content as the upload hooks encode it. */
export interface UploadFile {
  filename: string;
  content_type: string;
  data: string;
}

export interface Upload {
  signed_id: string;
  [member: string]: unknown;
}

/** A label format offered by the service. */
export interface LabelProfile {
  id: string;
  name: string;
  label_width_mm: number;
  label_height_mm: number;
}

export interface RenderedLabel {
  payload_base64: string;
  payload_format: string;
  filename: string;
}

// Records whose members the item, search and administration screens define; the foundation passes
// them through unchanged.
export interface Item {
  id: number;
  name: string;
  [member: string]: unknown;
}
export interface Category {
  id: string;
  name: string;
  [member: string]: unknown;
}
export interface Tag {
  id: number;
  name: string;
  [member: string]: unknown;
}
export interface Loan {
  id: number;
  [member: string]: unknown;
}
export interface SavedItemFilter {
  id: number;
  name: string;
  definition: unknown;
  [member: string]: unknown;
}
export type ItemSearchQuery = Record<string, unknown>;
export interface ItemSearchResult {
  items: Record<string, unknown>[];
  page: number;
  per_page: number;
  total_count: number;
  [member: string]: unknown;
}
export type ItemSearchContext = Record<string, unknown>;
export type BulkChanges = Record<string, unknown>;
export type LookupMatch = Record<string, unknown>;
export type DatabaseStats = Record<string, unknown>;
export interface MembersAnswer {
  members: Record<string, unknown>[];
  invitations: Record<string, unknown>[];
  [member: string]: unknown;
}
export interface InvitationAnswer {
  status: string;
  member?: Record<string, unknown> | null;
  invitation?: Record<string, unknown> | null;
  [member: string]: unknown;
}
export interface ExportsAnswer {
  exports: Record<string, unknown>[];
  [member: string]: unknown;
}
