// A compact way to write seed data: names instead of ids, items numbered by their database.
import { CATEGORIES } from "./categories.ts";
import { addDatabase, addMember, formatItemTag } from "./databases.ts";
import { emptyState, type DatabaseRecord, type ReferenceKind, type Role, type State, type UserRecord } from "./records.ts";
import { addReference, findByName } from "./reference-lists.ts";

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
  readonly state: State = emptyState();
  readonly base: number;

  constructor(base: number) {
    this.base = base;
    this.state.categories = structuredClone([...CATEGORIES]);
  }

  private nextId = (): number => this.state.next_id++;

  user(name: string, email: string): UserRecord {
    const user: UserRecord = { id: this.nextId(), name, email, created_at: this.base };
    this.state.users.push(user);
    return user;
  }

  identity(user: UserRecord, provider: string, email: string | null): void {
    this.state.identities.push({ id: this.nextId(), user_id: user.id, provider, email, created_at: this.base, last_signed_in_at: this.base + 3600 });
  }

  database(owner: UserRecord, name: string, prefix: string, padding = 4): DatabaseRecord {
    return addDatabase(this.state, this.nextId, { name, owner_id: owner.id, item_number_prefix: prefix, item_number_padding: padding }, this.base);
  }

  member(database: DatabaseRecord, user: UserRecord, role: Role): void {
    addMember(this.state, this.nextId, database.id, user.id, role, this.base);
  }

  /** Adds an entry to a list; `default` marks it as the list's default. */
  ref(database: DatabaseRecord, kind: ReferenceKind, name: string, extra: { type?: string; default?: boolean } = {}): number {
    if (extra.default) for (const r of this.state.reference_lists[kind]) if (r.database_id === database.id) r.default = false;
    return addReference(this.state, this.nextId, kind, database.id, { name, ...extra }, this.base).id;
  }

  tag(database: DatabaseRecord, name: string, color: string | null = null): void {
    this.state.tags.push({ id: this.nextId(), database_id: database.id, name, color });
  }

  private refId(database: DatabaseRecord, kind: ReferenceKind, name: string | undefined): number | null {
    if (name === undefined) return null;
    const record = findByName(this.state, kind, database.id, name);
    if (!record) throw new Error(`seed: no ${kind} entry ${name} in ${database.name}`);
    return record.id;
  }

  item(database: DatabaseRecord, seed: SeedItem): void {
    const id = this.nextId();
    const number = database.next_item_number++;
    const tagIds = (seed.tags ?? []).map((name) => {
      const tag = this.state.tags.find((t) => t.database_id === database.id && t.name === name);
      if (!tag) throw new Error(`seed: no tag ${name} in ${database.name}`);
      return tag.id;
    });
    const added = this.base + (seed.added ?? number * 86_400);
    this.state.items.push({
      id,
      database_id: database.id,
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
      this.state.warranties.push({
        id: this.nextId(),
        item_id: id,
        warranty_type_id: this.refId(database, "warranty_types", w.type),
        expires_on: w.expires_on,
        cost: w.cost ?? null,
        notes: null,
      });
    }
    for (const x of seed.identifiers ?? []) {
      this.state.identifiers.push({ id: this.nextId(), item_id: id, identifier_type_id: this.refId(database, "identifier_types", x.type), identifier: x.value });
    }
    if (seed.loan) {
      this.state.loans.push({
        id: this.nextId(),
        item_id: id,
        borrower_id: this.refId(database, "borrowers", seed.loan.borrower) as number,
        loaned_on: seed.loan.loaned_on,
        notes: seed.loan.notes ?? null,
        returned_on: null,
      });
    }
  }
}
