// One table seen as records: rows in, records out, with booleans as 0/1 and JSON members as text.
// Statements are prepared once per SQL text and kept, so a lookup by id costs one index probe.
import type Database from "better-sqlite3";

/** How a record member is stored: as it is, as 0/1, or as JSON text. */
export type ColumnKind = "plain" | "bool" | "json";

type Value = string | number | bigint | Buffer | null;

export class Table<R extends object> {
  readonly name: string;
  private readonly db: Database.Database;
  private readonly columns: Record<string, ColumnKind>;
  private readonly key: string;
  private readonly statements = new Map<string, Database.Statement>();

  constructor(db: Database.Database, name: string, columns: Record<keyof R & string, ColumnKind>, key = "id") {
    this.db = db;
    this.name = name;
    this.columns = columns;
    this.key = key;
  }

  /** A prepared statement of this table, kept for the next call. */
  statement(sql: string): Database.Statement {
    let statement = this.statements.get(sql);
    if (!statement) {
      statement = this.db.prepare(sql);
      this.statements.set(sql, statement);
    }
    return statement;
  }

  get(id: number | string): R | undefined {
    return this.find({ [this.key]: id } as Partial<R>);
  }

  find(where: Partial<R>): R | undefined {
    const [clause, values] = this.where(where);
    const row = this.statement(`SELECT * FROM "${this.name}"${clause} LIMIT 1`).get(...values) as Record<string, Value> | undefined;
    return row ? this.record(row) : undefined;
  }

  /** Every matching record, in `order` (an SQL ORDER BY list) or by key. */
  all(where: Partial<R> = {}, order = `"${this.key}"`): R[] {
    const [clause, values] = this.where(where);
    const rows = this.statement(`SELECT * FROM "${this.name}"${clause} ORDER BY ${order}`).all(...values) as Record<string, Value>[];
    return rows.map((row) => this.record(row));
  }

  count(where: Partial<R> = {}): number {
    const [clause, values] = this.where(where);
    return (this.statement(`SELECT count(*) AS n FROM "${this.name}"${clause}`).get(...values) as { n: number }).n;
  }

  insert(record: R): R {
    const names = Object.keys(this.columns).filter((name) => (record as Record<string, unknown>)[name] !== undefined);
    const sql = `INSERT INTO "${this.name}" (${names.map((n) => `"${n}"`).join(", ")}) VALUES (${names.map(() => "?").join(", ")})`;
    this.statement(sql).run(...names.map((name) => this.value(name, (record as Record<string, unknown>)[name])));
    return record;
  }

  /** Changes the named members of one record; answers whether it existed. */
  update(id: number | string, patch: Partial<R>): boolean {
    // The key is never rewritten: setting it, even to itself, makes SQLite check every row that refers to it.
    const names = Object.keys(patch).filter((name) => name in this.columns && name !== this.key && (patch as Record<string, unknown>)[name] !== undefined);
    if (names.length === 0) return this.get(id) !== undefined;
    const sql = `UPDATE "${this.name}" SET ${names.map((n) => `"${n}" = ?`).join(", ")} WHERE "${this.key}" = ?`;
    const values = names.map((name) => this.value(name, (patch as Record<string, unknown>)[name]));
    return this.statement(sql).run(...values, id).changes > 0;
  }

  delete(id: number | string): boolean {
    return this.statement(`DELETE FROM "${this.name}" WHERE "${this.key}" = ?`).run(id).changes > 0;
  }

  deleteWhere(where: Partial<R>): number {
    const [clause, values] = this.where(where);
    return this.statement(`DELETE FROM "${this.name}"${clause}`).run(...values).changes;
  }

  /** A row as read from SQL (SELECT * of this table) turned into its record. */
  record(row: Record<string, Value>): R {
    const record: Record<string, unknown> = {};
    for (const [name, kind] of Object.entries(this.columns)) {
      const value = row[name];
      record[name] = value === null || value === undefined ? null : kind === "bool" ? value === 1 : kind === "json" ? JSON.parse(value as string) : value;
    }
    return record as R;
  }

  private value(name: string, value: unknown): Value {
    if (value === null || value === undefined) return null;
    const kind = this.columns[name];
    if (kind === "bool") return value ? 1 : 0;
    if (kind === "json") return JSON.stringify(value);
    return value as Value;
  }

  private where(where: Partial<R>): [string, Value[]] {
    const entries = Object.entries(where).filter(([, value]) => value !== undefined);
    if (entries.length === 0) return ["", []];
    const parts = entries.map(([name, value]) => (value === null ? `"${name}" IS NULL` : `"${name}" = ?`));
    const values = entries.filter(([, value]) => value !== null).map(([name, value]) => this.value(name, value));
    return [` WHERE ${parts.join(" AND ")}`, values];
  }
}
