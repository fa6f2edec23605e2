// The schema, as numbered steps. A database runs every step it has not run yet, in order, each in
// its own transaction; `PRAGMA user_version` records how far it got. Never edit a step that has
// shipped: add the next one.
//
// Integer ids come from one sequence (meta.next_id), so ids never collide across tables. Free texts
// that the service never looks inside (item properties, images, category fields) are JSON text
// columns; everything that is searched, counted or linked is a column with a foreign key.
export const MIGRATIONS: readonly string[] = [
  `
  CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL) STRICT;
  INSERT INTO meta (key, value) VALUES ('next_id', 1);

  CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT NOT NULL,
    created_at INTEGER NOT NULL
  ) STRICT;
  CREATE INDEX users_email ON users (email COLLATE NOCASE);

  CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('bearer', 'cookie')),
    token_sha256 TEXT NOT NULL UNIQUE,
    created_at INTEGER NOT NULL
  ) STRICT;
  CREATE INDEX sessions_user ON sessions (user_id);

  CREATE TABLE passkeys (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users ON DELETE CASCADE,
    name TEXT NOT NULL,
    credential_id TEXT NOT NULL,
    credential TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER
  ) STRICT;
  CREATE INDEX passkeys_user ON passkeys (user_id);

  CREATE TABLE identities (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users ON DELETE CASCADE,
    provider TEXT NOT NULL,
    email TEXT,
    created_at INTEGER NOT NULL,
    last_signed_in_at INTEGER
  ) STRICT;
  CREATE INDEX identities_user ON identities (user_id);

  CREATE TABLE databases (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    item_number_prefix TEXT NOT NULL,
    first_item_number INTEGER NOT NULL,
    next_item_number INTEGER NOT NULL,
    item_number_padding INTEGER NOT NULL,
    created_at INTEGER NOT NULL
  ) STRICT;

  CREATE TABLE memberships (
    id INTEGER PRIMARY KEY,
    database_id INTEGER NOT NULL REFERENCES databases ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users ON DELETE CASCADE,
    role TEXT NOT NULL CHECK (role IN ('owner', 'editor')),
    created_at INTEGER NOT NULL,
    UNIQUE (database_id, user_id)
  ) STRICT;
  CREATE INDEX memberships_user ON memberships (user_id);

  CREATE TABLE invitations (
    id INTEGER PRIMARY KEY,
    database_id INTEGER NOT NULL REFERENCES databases ON DELETE CASCADE,
    email TEXT NOT NULL,
    role TEXT NOT NULL CHECK (role IN ('owner', 'editor')),
    invited_by INTEGER REFERENCES users ON DELETE SET NULL,
    token_sha256 TEXT UNIQUE,
    created_at INTEGER NOT NULL,
    accepted_at INTEGER
  ) STRICT;
  CREATE INDEX invitations_database ON invitations (database_id);

  -- The ten reference lists share one table; kind says which list an entry belongs to.
  CREATE TABLE reference_entries (
    id INTEGER PRIMARY KEY,
    database_id INTEGER NOT NULL REFERENCES databases ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('locations', 'conditions', 'statuses', 'owners', 'assignees', 'sources',
                                       'borrowers', 'acquisition_types', 'warranty_types', 'identifier_types')),
    name TEXT NOT NULL,
    type TEXT,
    logo_url TEXT,
    "default" INTEGER NOT NULL DEFAULT 0 CHECK ("default" IN (0, 1)),
    created_at INTEGER NOT NULL
  ) STRICT;
  CREATE INDEX reference_entries_list ON reference_entries (database_id, kind);

  CREATE TABLE categories (
    id TEXT PRIMARY KEY,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    icon TEXT,
    fields TEXT NOT NULL DEFAULT '[]',
    warranty_applicable INTEGER NOT NULL DEFAULT 0,
    name_template TEXT,
    name_label TEXT NOT NULL
  ) STRICT;

  CREATE TABLE tags (
    id INTEGER PRIMARY KEY,
    database_id INTEGER NOT NULL REFERENCES databases ON DELETE CASCADE,
    name TEXT NOT NULL,
    color TEXT
  ) STRICT;
  CREATE INDEX tags_database ON tags (database_id);

  CREATE TABLE items (
    id INTEGER PRIMARY KEY,
    database_id INTEGER NOT NULL REFERENCES databases ON DELETE CASCADE,
    item_number INTEGER NOT NULL,
    item_tag TEXT NOT NULL,
    name TEXT NOT NULL,
    sub_text TEXT,
    notes TEXT,
    category_id TEXT REFERENCES categories ON DELETE SET NULL,
    properties TEXT NOT NULL DEFAULT '[]',
    status_id INTEGER REFERENCES reference_entries ON DELETE SET NULL,
    condition_id INTEGER REFERENCES reference_entries ON DELETE SET NULL,
    location_id INTEGER REFERENCES reference_entries ON DELETE SET NULL,
    owner_id INTEGER REFERENCES reference_entries ON DELETE SET NULL,
    assignee_id INTEGER REFERENCES reference_entries ON DELETE SET NULL,
    images TEXT NOT NULL DEFAULT '[]',
    documents TEXT NOT NULL DEFAULT '[]',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  ) STRICT;
  CREATE INDEX items_number ON items (database_id, item_number);
  CREATE INDEX items_category ON items (category_id);
  CREATE INDEX items_status ON items (status_id);
  CREATE INDEX items_condition ON items (condition_id);
  CREATE INDEX items_location ON items (location_id);
  CREATE INDEX items_owner ON items (owner_id);
  CREATE INDEX items_assignee ON items (assignee_id);

  CREATE TABLE item_tags (
    item_id INTEGER NOT NULL REFERENCES items ON DELETE CASCADE,
    tag_id INTEGER NOT NULL REFERENCES tags ON DELETE CASCADE,
    position INTEGER NOT NULL,
    PRIMARY KEY (item_id, tag_id)
  ) STRICT, WITHOUT ROWID;
  CREATE INDEX item_tags_tag ON item_tags (tag_id);

  CREATE TABLE acquisitions (
    item_id INTEGER PRIMARY KEY REFERENCES items ON DELETE CASCADE,
    acquisition_type_id INTEGER REFERENCES reference_entries ON DELETE SET NULL,
    source_id INTEGER REFERENCES reference_entries ON DELETE SET NULL,
    date TEXT,
    cost TEXT,
    reference TEXT,
    notes TEXT
  ) STRICT;
  CREATE INDEX acquisitions_type ON acquisitions (acquisition_type_id);
  CREATE INDEX acquisitions_source ON acquisitions (source_id);

  CREATE TABLE warranties (
    id INTEGER PRIMARY KEY,
    item_id INTEGER NOT NULL REFERENCES items ON DELETE CASCADE,
    warranty_type_id INTEGER REFERENCES reference_entries ON DELETE SET NULL,
    expires_on TEXT NOT NULL,
    cost TEXT,
    notes TEXT
  ) STRICT;
  CREATE INDEX warranties_item ON warranties (item_id);
  CREATE INDEX warranties_type ON warranties (warranty_type_id);

  CREATE TABLE identifiers (
    id INTEGER PRIMARY KEY,
    item_id INTEGER NOT NULL REFERENCES items ON DELETE CASCADE,
    identifier_type_id INTEGER REFERENCES reference_entries ON DELETE CASCADE,
    identifier TEXT NOT NULL
  ) STRICT;
  CREATE INDEX identifiers_item ON identifiers (item_id);
  CREATE INDEX identifiers_type ON identifiers (identifier_type_id);

  CREATE TABLE loans (
    id INTEGER PRIMARY KEY,
    item_id INTEGER NOT NULL REFERENCES items ON DELETE CASCADE,
    borrower_id INTEGER NOT NULL REFERENCES reference_entries ON DELETE CASCADE,
    loaned_on TEXT NOT NULL,
    notes TEXT,
    returned_on TEXT
  ) STRICT;
  CREATE INDEX loans_item ON loans (item_id);
  CREATE INDEX loans_borrower ON loans (borrower_id);

  -- Stored files: the bytes live in the data folder under stored_name, never in the database.
  CREATE TABLE uploads (
    id INTEGER PRIMARY KEY,
    database_id INTEGER NOT NULL REFERENCES databases ON DELETE CASCADE,
    user_id INTEGER REFERENCES users ON DELETE SET NULL,
    kind TEXT NOT NULL CHECK (kind IN ('image', 'document')),
    filename TEXT NOT NULL,
    content_type TEXT NOT NULL,
    byte_size INTEGER NOT NULL,
    sha256 TEXT NOT NULL,
    stored_name TEXT NOT NULL UNIQUE,
    created_at INTEGER NOT NULL
  ) STRICT;
  CREATE INDEX uploads_database ON uploads (database_id);

  CREATE TABLE saved_filters (
    id INTEGER PRIMARY KEY,
    database_id INTEGER NOT NULL REFERENCES databases ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users ON DELETE CASCADE,
    name TEXT NOT NULL,
    query TEXT NOT NULL DEFAULT '{}',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
  ) STRICT;
  CREATE INDEX saved_filters_database ON saved_filters (database_id, user_id);

  CREATE TABLE exports (
    id INTEGER PRIMARY KEY,
    database_id INTEGER NOT NULL REFERENCES databases ON DELETE CASCADE,
    user_id INTEGER REFERENCES users ON DELETE SET NULL,
    format TEXT NOT NULL,
    status TEXT NOT NULL,
    stored_name TEXT,
    byte_size INTEGER,
    created_at INTEGER NOT NULL,
    finished_at INTEGER
  ) STRICT;
  CREATE INDEX exports_database ON exports (database_id);
  `,
  // Deleting a borrower keeps the history of their returned loans: the loan stays, without a
  // borrower. (SQLite changes a foreign key only by building the table again.)
  `
  CREATE TABLE loans_kept (
    id INTEGER PRIMARY KEY,
    item_id INTEGER NOT NULL REFERENCES items ON DELETE CASCADE,
    borrower_id INTEGER REFERENCES reference_entries ON DELETE SET NULL,
    loaned_on TEXT NOT NULL,
    notes TEXT,
    returned_on TEXT
  ) STRICT;
  INSERT INTO loans_kept (id, item_id, borrower_id, loaned_on, notes, returned_on)
    SELECT id, item_id, borrower_id, loaned_on, notes, returned_on FROM loans;
  DROP TABLE loans;
  ALTER TABLE loans_kept RENAME TO loans;
  CREATE INDEX loans_item ON loans (item_id);
  CREATE INDEX loans_borrower ON loans (borrower_id);
  `,
  // Uploads: the signed id a write attaches a file by (once), and the key of its served address.
  `
  ALTER TABLE uploads ADD COLUMN signed_id TEXT;
  ALTER TABLE uploads ADD COLUMN file_key TEXT;
  ALTER TABLE uploads ADD COLUMN attached_at INTEGER;
  CREATE UNIQUE INDEX uploads_signed_id ON uploads (signed_id);
  CREATE UNIQUE INDEX uploads_file_key ON uploads (file_key);
  `,
  // Exports: the archive's name, its expiry and removal, why building failed, and the secret its
  // download address is signed with.
  `
  ALTER TABLE exports ADD COLUMN archive_filename TEXT;
  ALTER TABLE exports ADD COLUMN expires_at INTEGER;
  ALTER TABLE exports ADD COLUMN removed_at INTEGER;
  ALTER TABLE exports ADD COLUMN failure_message TEXT;
  ALTER TABLE exports ADD COLUMN download_secret TEXT;
  CREATE INDEX invitations_email ON invitations (email COLLATE NOCASE);
  `,
  // Item tags are unique in their database; tags made twice before are told apart by the item id.
  `
  UPDATE items SET item_tag = item_tag || '-' || id
    WHERE EXISTS (SELECT 1 FROM items AS first WHERE first.database_id = items.database_id AND first.item_tag = items.item_tag AND first.id < items.id);
  CREATE UNIQUE INDEX items_database_tag ON items (database_id, item_tag);
  `,
];
