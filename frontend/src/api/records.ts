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

// Item records: the item with its category, tags and sub-records, and what item searches send and
// receive.

/** A reference record as the service answers it inside an item. */
export interface NamedRef {
  id: number;
  name: string;
}

export type CategoryFieldType = "string" | "number" | "date" | "boolean";

/** One property definition of a category, in display order. */
export interface CategoryField {
  /** The property key. */
  name: string;
  label: string;
  type: CategoryFieldType;
  /** A string field that offers suggestions. */
  selectable?: boolean;
  options?: string[];
  /** Shown as a suffix of the value. */
  unit?: string | null;
}

/** A category (global, not per database). */
export interface Category {
  id: string;
  name: string;
  /** Names an icon that overrides the one of the id. */
  icon?: string | null;
  fields: CategoryField[];
  warranty_applicable?: boolean;
  name_template?: string | null;
  name_label?: string | null;
}

export interface Tag {
  id: number;
  name: string;
  /** A CSS colour. */
  color?: string | null;
  /** In the tag list of a database. */
  items_count?: number;
}

export interface ItemProperty {
  key: string;
  /** Dates YYYY-MM-DD, a set boolean "true". */
  value: string | null;
}

export interface ItemImage {
  id: number;
  primary: boolean;
  url: string;
  medium_url: string;
  thumb_url: string;
  filename: string;
}

export interface ItemDocument {
  id: number;
  filename: string;
  content_type: string;
  byte_size: number;
  url: string;
}

export interface ItemIdentifier {
  id: number;
  identifier_type: NamedRef;
  identifier: string;
}

export interface ItemWarranty {
  id: number;
  warranty_type: NamedRef;
  expires_on: string;
  cost: number | string | null;
  notes: string | null;
}

export interface ItemAcquisition {
  acquisition_type: NamedRef | null;
  source: (NamedRef & { logo_url?: string | null }) | null;
  date: string | null;
  cost: number | string | null;
  reference: string | null;
  notes: string | null;
}

export interface Loan {
  id: number;
  borrower: { id?: number; name: string };
  loaned_on: string;
  notes: string | null;
  returned_on?: string | null;
}

export type WarrantyStatus = "active" | "expiring_soon" | "recently_expired" | "expired" | "no_warranty";

/** The `item` of GET /items/{id}, and of item creation and duplication. */
export interface Item {
  id: number;
  name: string;
  sub_text: string | null;
  item_tag: string;
  notes: string | null;
  database: { id: number };
  category: Category | null;
  properties: ItemProperty[];
  tags: Tag[];
  status: NamedRef | null;
  condition: NamedRef | null;
  location: NamedRef | null;
  owner: NamedRef | null;
  assignee: (NamedRef & { type: AssigneeTypeValue | null }) | null;
  images: ItemImage[];
  primary_image_url: string | null;
  documents: ItemDocument[];
  identifiers: ItemIdentifier[];
  warranties: ItemWarranty[];
  warranty_status: WarrantyStatus;
  effective_warranty_expires_on: string | null;
  acquisition: ItemAcquisition | null;
  current_loan: Loan | null;
  created_at: Timestamp;
  updated_at: Timestamp;
}

/** An assignee type as the service sends it: one of the four, or any other text. */
export type AssigneeTypeValue = "person" | "room" | "role" | "other" | (string & {});

/** One row of a search result. */
export interface ItemSummary {
  id: number;
  name: string;
  sub_text: string | null;
  item_tag: string;
  category: { id: string; name: string; icon?: string | null } | null;
  primary_image_thumb_url: string | null;
  warranty_status: WarrantyStatus;
  effective_warranty_expires_on: string | null;
  status: { name: string } | null;
  location: { name: string } | null;
  condition: { name: string } | null;
  owner: { name: string } | null;
  assignee: { name: string; type: AssigneeTypeValue | null } | null;
  tags: { id: number; name: string }[];
  created_at: Timestamp;
}

export type FilterOperator = "contains" | "equals" | "in" | "gte" | "lte" | "between" | "is_empty" | "is_not_empty";

/** One filter of a search; all of a search's filters must hold. */
export interface FilterCondition {
  /** A catalogue field name, `property` for a category property, or `loan_status`. */
  field: string;
  /** One of the eight operators; kept as text, since stored filters may hold others. */
  operator: FilterOperator | (string & {});
  /** Only for `property`. */
  category_id?: string;
  /** Only for `property`. */
  key?: string;
  /** For `in` (the listed values) and `between` (from, to). */
  values?: string[];
  /** The single value of the other operators; a number only for a tag filter from the address. */
  value?: string | number;
}

export type ItemSort =
  | "name_asc"
  | "name_desc"
  | "item_number_asc"
  | "item_number_desc"
  | "created_at_desc"
  | "updated_at_desc";

/** What a search sends (as the member `query`). */
export interface ItemSearchQuery {
  text: string;
  filters: FilterCondition[];
  sort: ItemSort | (string & {});
  page: number;
  per_page: number;
}

export interface ItemSearchResult {
  items: ItemSummary[];
  page: number;
  per_page: number;
  /** All matches, not only the page. */
  total_count: number;
}

export interface SearchContextField {
  /** The property key. */
  name: string;
  label: string;
  type: CategoryFieldType | (string & {});
}

export interface SearchContextCategory {
  id: string;
  name: string;
  icon?: string | null;
  fields: SearchContextField[];
}

/** A reference record of a search context; bulk edit reads the type of owners and assignees. */
export interface SearchContextRecord extends NamedRef {
  type?: string | null;
}

/** The lookup data of the filter editor and bulk edit. */
export interface ItemSearchContext {
  categories: SearchContextCategory[];
  locations: SearchContextRecord[];
  conditions: SearchContextRecord[];
  statuses: SearchContextRecord[];
  owners: SearchContextRecord[];
  assignees: SearchContextRecord[];
  sources: SearchContextRecord[];
  acquisition_types: SearchContextRecord[];
  warranty_types: SearchContextRecord[];
  identifier_types: SearchContextRecord[];
  tags: Tag[];
}

/** What a saved view keeps: no page and no page size. */
export interface SavedItemFilterDefinition {
  text: string;
  filters: FilterCondition[];
  sort: string;
}

/** A saved view of the items page, shared by all members of the database. */
export interface SavedItemFilter {
  id: number;
  name: string;
  definition: SavedItemFilterDefinition;
  [member: string]: unknown;
}
/** The `properties` of a bulk update: members only for what changes; null clears. */
export interface BulkChanges {
  status?: EntityRef;
  condition?: EntityRef;
  location?: EntityRef;
  owner?: EntityRef;
  assignee?: EntityRef;
  tags?: { add?: string[]; remove?: string[] };
}

/** What a lookup found; its image is already stored as an upload. */
export interface LookupMatch {
  name: string;
  provider: string;
  properties: ItemProperty[];
  identifiers: { type_name: string; value: string }[];
  image: { signed_id: string; url: string; filename: string } | null;
}

/** One bucket of a breakdown; `uncategorised` and `none` stand for items without the attribute. */
export interface StatsBucket {
  id: number | string;
  name: string;
  count: number;
}

export interface DatabaseStats {
  total: number;
  by_category: StatsBucket[];
  by_location: StatsBucket[];
  by_condition: StatsBucket[];
  by_owner: StatsBucket[];
  by_assignee: StatsBucket[];
}

/** A loan of the active-loans list, with the item it is for. */
export interface ActiveLoan extends Loan {
  item: { id: number; name: string };
}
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
