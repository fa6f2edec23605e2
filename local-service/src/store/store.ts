// The service's state in an embedded SQLite database (WAL, foreign keys on). Every request runs in
// one transaction (see `request`): it commits when the handler answers and rolls back when anything
// throws, commit included, so a failed write leaves nothing behind. File bytes live beside the
// database in the data folder, never in it.
import Database from "better-sqlite3";
import { MIGRATIONS } from "./migrations.ts";
import type {
  AcquisitionRecord,
  CategoryRow,
  DatabaseRecord,
  ExportRecord,
  IdentifierRecord,
  IdentityRecord,
  InvitationRecord,
  ItemRow,
  LoanRecord,
  MembershipRecord,
  PasskeyRecord,
  ReferenceRecord,
  SessionRecord,
  TagRecord,
  UploadRecord,
  UserRecord,
  WarrantyRecord,
} from "./records.ts";
import { Table } from "./table.ts";

export class Store {
  readonly db: Database.Database;
  /** The data folder (database file and stored files); null keeps everything in memory. */
  readonly dataDir: string | null;
  /** The database file; null for an in-memory database. */
  readonly file: string | null;
  /** Runs just before a request's commit; tests set it to make the commit fail. */
  beforeCommit: (() => void) | null = null;

  readonly users: Table<UserRecord>;
  readonly sessions: Table<SessionRecord>;
  readonly passkeys: Table<PasskeyRecord>;
  readonly identities: Table<IdentityRecord>;
  readonly databases: Table<DatabaseRecord>;
  readonly memberships: Table<MembershipRecord>;
  readonly references: Table<ReferenceRecord>;
  readonly categories: Table<CategoryRow>;
  readonly tags: Table<TagRecord>;
  readonly items: Table<ItemRow>;
  readonly itemTags: Table<{ item_id: number; tag_id: number; position: number }>;
  readonly acquisitions: Table<AcquisitionRecord>;
  readonly warranties: Table<WarrantyRecord>;
  readonly identifiers: Table<IdentifierRecord>;
  readonly loans: Table<LoanRecord>;
  readonly uploads: Table<UploadRecord>;
  readonly invitations: Table<InvitationRecord>;
  readonly exports: Table<ExportRecord>;

  private queue: Promise<unknown> = Promise.resolve();

  private constructor(db: Database.Database, dataDir: string | null, file: string | null) {
    this.db = db;
    this.dataDir = dataDir;
    this.file = file;
    const t = <R extends object>(name: string, columns: Record<keyof R & string, "plain" | "bool" | "json">, key = "id") =>
      new Table<R>(db, name, columns, key);
    this.users = t<UserRecord>("users", { id: "plain", name: "plain", email: "plain", created_at: "plain" });
    this.sessions = t<SessionRecord>("sessions", { id: "plain", user_id: "plain", kind: "plain", token_sha256: "plain", created_at: "plain" });
    this.passkeys = t<PasskeyRecord>("passkeys", {
      id: "plain",
      user_id: "plain",
      name: "plain",
      credential_id: "plain",
      credential: "plain",
      created_at: "plain",
      last_used_at: "plain",
    });
    this.identities = t<IdentityRecord>("identities", { id: "plain", user_id: "plain", provider: "plain", email: "plain", created_at: "plain", last_signed_in_at: "plain" });
    this.databases = t<DatabaseRecord>("databases", {
      id: "plain",
      name: "plain",
      item_number_prefix: "plain",
      first_item_number: "plain",
      next_item_number: "plain",
      item_number_padding: "plain",
      created_at: "plain",
    });
    this.memberships = t<MembershipRecord>("memberships", { id: "plain", database_id: "plain", user_id: "plain", role: "plain", created_at: "plain" });
    this.references = t<ReferenceRecord>("reference_entries", {
      id: "plain",
      database_id: "plain",
      kind: "plain",
      name: "plain",
      type: "plain",
      logo_url: "plain",
      default: "bool",
      created_at: "plain",
    });
    this.categories = t<CategoryRow>("categories", {
      id: "plain",
      position: "plain",
      name: "plain",
      icon: "plain",
      fields: "json",
      warranty_applicable: "bool",
      name_template: "plain",
      name_label: "plain",
    });
    this.tags = t<TagRecord>("tags", { id: "plain", database_id: "plain", name: "plain", color: "plain" });
    this.items = t<ItemRow>("items", {
      id: "plain",
      database_id: "plain",
      item_number: "plain",
      item_tag: "plain",
      name: "plain",
      sub_text: "plain",
      notes: "plain",
      category_id: "plain",
      properties: "json",
      status_id: "plain",
      condition_id: "plain",
      location_id: "plain",
      owner_id: "plain",
      assignee_id: "plain",
      images: "json",
      documents: "json",
      created_at: "plain",
      updated_at: "plain",
    });
    this.itemTags = t<{ item_id: number; tag_id: number; position: number }>("item_tags", { item_id: "plain", tag_id: "plain", position: "plain" }, "item_id");
    this.acquisitions = t<AcquisitionRecord>(
      "acquisitions",
      { item_id: "plain", acquisition_type_id: "plain", source_id: "plain", date: "plain", cost: "plain", reference: "plain", notes: "plain" },
      "item_id",
    );
    this.warranties = t<WarrantyRecord>("warranties", { id: "plain", item_id: "plain", warranty_type_id: "plain", expires_on: "plain", cost: "plain", notes: "plain" });
    this.identifiers = t<IdentifierRecord>("identifiers", { id: "plain", item_id: "plain", identifier_type_id: "plain", identifier: "plain" });
    this.loans = t<LoanRecord>("loans", { id: "plain", item_id: "plain", borrower_id: "plain", loaned_on: "plain", notes: "plain", returned_on: "plain" });
    this.uploads = t<UploadRecord>("uploads", {
      id: "plain",
      database_id: "plain",
      user_id: "plain",
      kind: "plain",
      filename: "plain",
      content_type: "plain",
      byte_size: "plain",
      sha256: "plain",
      stored_name: "plain",
      created_at: "plain",
      signed_id: "plain",
      file_key: "plain",
      attached_at: "plain",
    });
    this.invitations = t<InvitationRecord>("invitations", {
      id: "plain",
      database_id: "plain",
      email: "plain",
      role: "plain",
      invited_by: "plain",
      token_sha256: "plain",
      created_at: "plain",
      accepted_at: "plain",
    });
    this.exports = t<ExportRecord>("exports", {
      id: "plain",
      database_id: "plain",
      user_id: "plain",
      format: "plain",
      status: "plain",
      stored_name: "plain",
      byte_size: "plain",
      created_at: "plain",
      finished_at: "plain",
      archive_filename: "plain",
      expires_at: "plain",
      removed_at: "plain",
      failure_message: "plain",
      download_secret: "plain",
    });
  }

  /**
   * The store on the database `file` (":memory:" for one in memory) of `dataDir`, migrated to the
   * current schema; `openStore` (open-store.ts) fills a new one.
   */
  static connect(file: string, dataDir: string | null): Store {
    return new Store(openDatabase(file), dataDir, file === ":memory:" ? null : file);
  }

  /** The next id of the one sequence every integer-keyed record draws from. */
  nextId(): number {
    const row = this.db.prepare("UPDATE meta SET value = value + 1 WHERE key = 'next_id' RETURNING value - 1 AS id").get() as { id: number };
    return row.id;
  }

  meta(key: string): number | undefined {
    return (this.db.prepare("SELECT value FROM meta WHERE key = ?").get(key) as { value: number } | undefined)?.value;
  }

  setMeta(key: string, value: number): void {
    this.db.prepare("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value").run(key, value);
  }

  /** Runs `fn` in a transaction (a savepoint inside another one): all of it or none of it. */
  transaction<T>(fn: () => T): T {
    return this.db.transaction(fn)();
  }

  /**
   * Runs one request's work in its own transaction, one request at a time, so no request sees
   * another's uncommitted changes. Commits when `fn` answers; rolls back when it (or the commit) throws.
   */
  request<T>(fn: () => T | Promise<T>): Promise<T> {
    const run = this.queue.then(async () => {
      this.db.exec("BEGIN IMMEDIATE");
      try {
        const result = await fn();
        this.beforeCommit?.();
        this.db.exec("COMMIT");
        return result;
      } catch (error) {
        if (this.db.inTransaction) this.db.exec("ROLLBACK");
        throw error;
      }
    });
    this.queue = run.catch(() => undefined);
    return run;
  }

  /** Deletes every record and restarts the id sequence (back to an empty store). */
  clear(): void {
    this.transaction(() => {
      this.db.pragma("defer_foreign_keys = ON");
      const tables = this.db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name <> 'meta'").all() as { name: string }[];
      for (const { name } of tables) this.db.exec(`DELETE FROM "${name}"`);
      this.setMeta("next_id", 1);
    });
  }

  close(): void {
    if (this.db.open) this.db.close();
  }
}

function openDatabase(file: string): Database.Database {
  const db = new Database(file);
  try {
    if (file !== ":memory:") {
      db.pragma("journal_mode = WAL");
      // In WAL mode NORMAL keeps every committed write through a crash of this process (a kill, a
      // failed start); only a power cut may drop the last commits, never corrupt the file. FULL
      // would add an fsync to every write.
      db.pragma("synchronous = NORMAL");
    }
    db.pragma("foreign_keys = ON");
    db.pragma("busy_timeout = 5000");
    db.function("fold", { deterministic: true }, (text: unknown) => (typeof text === "string" ? text.toLowerCase() : text));
    migrate(db);
  } catch (error) {
    db.close();
    throw new Error(`cannot open the database ${file}: ${(error as Error).message}`);
  }
  return db;
}

function migrate(db: Database.Database): void {
  const current = db.pragma("user_version", { simple: true }) as number;
  if (current > MIGRATIONS.length) throw new Error(`the database is of a newer version (${current}) than this service knows`);
  for (let version = current; version < MIGRATIONS.length; version++) {
    db.transaction(() => {
      db.exec(MIGRATIONS[version] as string);
      db.pragma(`user_version = ${version + 1}`);
    })();
  }
}
