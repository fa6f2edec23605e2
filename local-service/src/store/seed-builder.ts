// A compact way to write seed data: names instead of ids, items numbered by their database. It
// writes through the store like any request does.
import { installCategories } from "./categories.ts";
import { addDatabase, addMember, formatItemTag } from "./databases.ts";
import { addItem } from "./items.ts";
import type { DatabaseRecord, ReferenceKind, Role, UserRecord } from "./records.ts";
import { addReference, findByName } from "./reference-lists.ts";
import type { Store } from "./store.ts";

export interface SeedItem {
  name: string;
  category?: string;
  sub_text?: string;
  notes?: string;
  props?: Record<string, string>;
  tags?: string[];
  status?: string;
  condition?: string;
  location?: string;
  owner?: string;
  assignee?: string;
  acquisition?: { type?: string; source?: string; date?: string; cost?: string; reference?: string };
  warranties?: { type: string; expires_on: string; cost?: string }[];
  identifiers?: { type: string; value: string }[];
  loan?: { borrower: string; loaned_on: string; notes?: string };
  /** Seconds after the seed's base time at which the item was added. */
  added?: number;
}

export class SeedBuilder {
  readonly store: Store;
  readonly base: number;

  constructor(store: Store, base: number) {
    this.store = store;
    this.base = base;
    // Categories are global: a builder that adds to a seeded store finds them there.
    if (store.categories.count() === 0) installCategories(store);
  }

  private nextId = (): number => this.store.nextId();

  user(name: string, email: string): UserRecord {
    return this.store.users.insert({ id: this.nextId(), name, email, created_at: this.base });
  }

  identity(user: UserRecord, provider: string, email: string | null): void {
    this.store.identities.insert({ id: this.nextId(), user_id: user.id, provider, email, created_at: this.base, last_signed_in_at: this.base + 3600 });
  }

  database(owner: UserRecord, name: string, prefix: string, padding = 4): DatabaseRecord {
    return addDatabase(this.store, { name, owner_id: owner.id, item_number_prefix: prefix, item_number_padding: padding }, this.base);
  }

  member(database: DatabaseRecord, user: UserRecord, role: Role): void {
    addMember(this.store, database.id, user.id, role, this.base);
  }

  /** Adds an entry to a list; `default` marks it as the list's default. */
  ref(database: DatabaseRecord, kind: ReferenceKind, name: string, extra: { type?: string; default?: boolean } = {}): number {
    if (extra.default) {
      this.store.references.statement(`UPDATE reference_entries SET "default" = 0 WHERE database_id = ? AND kind = ?`).run(database.id, kind);
    }
    return addReference(this.store, kind, database.id, { name, ...extra }, this.base).id;
  }

  tag(database: DatabaseRecord, name: string, color: string | null = null): void {
    this.store.tags.insert({ id: this.nextId(), database_id: database.id, name, color });
  }

  private refId(database: DatabaseRecord, kind: ReferenceKind, name: string | undefined): number | null {
    if (name === undefined) return null;
    const record = findByName(this.store, kind, database.id, name);
    if (!record) throw new Error(`seed: no ${kind} entry ${name} in ${database.name}`);
    return record.id;
  }

  /** Adds an item; answers its id. */
  item(database: DatabaseRecord, seed: SeedItem): number {
    const id = this.nextId();
    const number = database.next_item_number++;
    this.store.databases.update(database.id, { next_item_number: database.next_item_number });
    const tagIds = (seed.tags ?? []).map((name) => {
      const tag = this.store.tags.find({ database_id: database.id, name });
      if (!tag) throw new Error(`seed: no tag ${name} in ${database.name}`);
      return tag.id;
    });
    const added = this.base + (seed.added ?? number * 86_400);
    addItem(this.store, {
      id,
      database_id: database.id,
      item_number: number,
      item_tag: formatItemTag(database.item_number_prefix, number, database.item_number_padding),
      name: seed.name,
      sub_text: seed.sub_text ?? null,
      notes: seed.notes ?? null,
      category_id: seed.category ?? null,
      properties: Object.entries(seed.props ?? {}).map(([key, value]) => ({ key, value })),
      tag_ids: tagIds,
      status_id: this.refId(database, "statuses", seed.status ?? "Active"),
      condition_id: this.refId(database, "conditions", seed.condition),
      location_id: this.refId(database, "locations", seed.location),
      owner_id: this.refId(database, "owners", seed.owner),
      assignee_id: this.refId(database, "assignees", seed.assignee),
      acquisition: seed.acquisition
        ? {
            item_id: id,
            acquisition_type_id: this.refId(database, "acquisition_types", seed.acquisition.type),
            source_id: this.refId(database, "sources", seed.acquisition.source),
            date: seed.acquisition.date ?? null,
            cost: seed.acquisition.cost ?? null,
            reference: seed.acquisition.reference ?? null,
            notes: null,
          }
        : null,
      images: [],
      documents: [],
      created_at: added,
      updated_at: added,
    });
    for (const w of seed.warranties ?? []) {
      this.store.warranties.insert({
        id: this.nextId(),
        item_id: id,
        warranty_type_id: this.refId(database, "warranty_types", w.type),
        expires_on: w.expires_on,
        cost: w.cost ?? null,
        notes: null,
      });
    }
    for (const x of seed.identifiers ?? []) {
      this.store.identifiers.insert({ id: this.nextId(), item_id: id, identifier_type_id: this.refId(database, "identifier_types", x.type), identifier: x.value });
    }
    if (seed.loan) {
      this.store.loans.insert({
        id: this.nextId(),
        item_id: id,
        borrower_id: this.refId(database, "borrowers", seed.loan.borrower) as number,
        loaned_on: seed.loan.loaned_on,
        notes: seed.loan.notes ?? null,
        returned_on: null,
      });
    }
    return id;
  }
}
