// The records that belong to an item: its acquisition, warranties, identifiers and loans.
import type { Context } from "../http/context.ts";
import { notFound, validationFailed } from "../http/errors.ts";
import { created, noContent } from "../http/reply.ts";
import { api } from "../http/router.ts";
import { Fields, isObject, unwrap, type EntityRef } from "../http/validate.ts";
import { itemById, setAcquisition } from "../store/items.ts";
import type { ItemRecord, ReferenceKind } from "../store/records.ts";
import { addReference, findByName, referenceOf } from "../store/reference-lists.ts";
import type { Store } from "../store/store.ts";
import { databaseFor, itemFor } from "./access.ts";
import { checkRef, resolveRef } from "./entity-refs.ts";
import { touchItem } from "./item-writes.ts";
import { isIsoDate, readAmount, readDate } from "./record-fields.ts";

const MAX_TEXT = 1000;

function required(fields: Fields, store: Store, key: string, kind: ReferenceKind, databaseId: number, label: string): EntityRef | undefined {
  const ref = checkRef(store, fields, key, kind, databaseId);
  if (ref === null || (ref === undefined && !fields.has(key))) fields.errors.push(`${label} can't be blank.`);
  return ref ?? undefined;
}

const nameOf = (store: Store, kind: ReferenceKind, id: number | null) => {
  const record = referenceOf(store, kind, id);
  return record ? { id: record.id, name: record.name } : null;
};

/** The entry of this name in the list, made when missing (the status a loan sets, say). */
function entryNamed(store: Store, kind: ReferenceKind, databaseId: number, name: string, now: number): number {
  return (findByName(store, kind, databaseId, name) ?? addReference(store, kind, databaseId, { name }, now)).id;
}

function applicable(store: Store, item: ItemRecord): boolean {
  return item.category_id !== null && store.categories.get(item.category_id)?.warranty_applicable === true;
}

// Acquisition ---------------------------------------------------------------------------------

function upsertAcquisition(ctx: Context) {
  const { item } = itemFor(ctx, ctx.int("id"));
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const fields = new Fields(unwrap(ctx.body));
  const type = required(fields, store, "acquisition_type", "acquisition_types", item.database_id, "Acquisition type");
  const source = required(fields, store, "source", "sources", item.database_id, "Source");
  const date = readDate(fields, "date", "Date", { nullable: true });
  const cost = readAmount(fields, "cost", "Cost");
  const reference = fields.string("reference", "Reference", { nullable: true, allowBlank: true, max: MAX_TEXT });
  const notes = fields.string("notes", "Notes", { nullable: true, allowBlank: true, max: MAX_TEXT });
  const years = fields.integer("manufacturer_warranty_years", "Manufacturer warranty years", { min: 1, max: 100 });
  fields.check();

  // The whole record is replaced: members left out become empty.
  setAcquisition(store, item.id, {
    item_id: item.id,
    acquisition_type_id: resolveRef(store, type!, "acquisition_types", item.database_id, now),
    source_id: resolveRef(store, source!, "sources", item.database_id, now),
    date: date ?? null,
    cost: cost ?? null,
    reference: reference || null,
    notes: notes || null,
  });
  if (years !== undefined && applicable(store, item)) {
    const start = date ?? new Date(ctx.service.now()).toISOString().slice(0, 10);
    const [y, m, d] = start.split("-").map(Number) as [number, number, number];
    const end = new Date(Date.UTC(y + years, m - 1, d));
    // 29 February moves to 28 February in a year without it.
    if (end.getUTCMonth() !== m - 1) end.setUTCDate(0);
    store.warranties.insert({
      id: store.nextId(),
      item_id: item.id,
      warranty_type_id: entryNamed(store, "warranty_types", item.database_id, "Manufacturer", now),
      expires_on: end.toISOString().slice(0, 10),
      cost: null,
      notes: null,
    });
  }
  touchItem(store, item.id, now);
  const saved = store.acquisitions.get(item.id)!;
  return {
    acquisition: {
      acquisition_type: nameOf(store, "acquisition_types", saved.acquisition_type_id),
      source: nameOf(store, "sources", saved.source_id),
      date: saved.date,
      cost: saved.cost,
      reference: saved.reference,
      notes: saved.notes,
    },
  };
}

function deleteAcquisition(ctx: Context) {
  const { item } = itemFor(ctx, ctx.int("id"));
  setAcquisition(ctx.service.store, item.id, null);
  touchItem(ctx.service.store, item.id, ctx.service.nowSeconds());
  return noContent();
}

// Warranties ----------------------------------------------------------------------------------

function warrantyFor(ctx: Context) {
  const store = ctx.service.store;
  const warranty = store.warranties.get(ctx.int("id"));
  const item = warranty ? itemById(store, warranty.item_id) : undefined;
  if (!warranty || !item) throw notFound("Warranty not found.");
  try {
    databaseFor(ctx, item.database_id);
  } catch {
    throw notFound("Warranty not found.");
  }
  return { warranty, item };
}

function readWarranty(ctx: Context, item: ItemRecord, creating: boolean) {
  const store = ctx.service.store;
  const fields = new Fields(unwrap(ctx.body));
  const type = creating || fields.has("warranty_type") ? required(fields, store, "warranty_type", "warranty_types", item.database_id, "Warranty type") : undefined;
  const expires = readDate(fields, "expires_on", "Expiry date", { required: creating });
  const cost = readAmount(fields, "cost", "Cost");
  const notes = fields.string("notes", "Notes", { nullable: true, allowBlank: true, max: MAX_TEXT });
  if (!applicable(store, item)) fields.errors.push("This item's category does not have warranties.");
  fields.check();
  return { type, expires, cost, notes };
}

function warrantyView(store: Store, id: number) {
  const w = store.warranties.get(id)!;
  return { warranty: { id: w.id, warranty_type: nameOf(store, "warranty_types", w.warranty_type_id), expires_on: w.expires_on, cost: w.cost, notes: w.notes } };
}

function createWarranty(ctx: Context) {
  const { item } = itemFor(ctx, ctx.int("id"));
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const w = readWarranty(ctx, item, true);
  const record = store.warranties.insert({
    id: store.nextId(),
    item_id: item.id,
    warranty_type_id: resolveRef(store, w.type!, "warranty_types", item.database_id, now),
    expires_on: w.expires as string,
    cost: w.cost ?? null,
    notes: w.notes || null,
  });
  touchItem(store, item.id, now);
  return created(warrantyView(store, record.id));
}

function updateWarranty(ctx: Context) {
  const { warranty, item } = warrantyFor(ctx);
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const w = readWarranty(ctx, item, false);
  store.warranties.update(warranty.id, {
    ...(w.type !== undefined ? { warranty_type_id: resolveRef(store, w.type, "warranty_types", item.database_id, now) } : {}),
    ...(w.expires ? { expires_on: w.expires } : {}),
    ...(w.cost !== undefined ? { cost: w.cost } : {}),
    ...(w.notes !== undefined ? { notes: w.notes || null } : {}),
  });
  touchItem(store, item.id, now);
  return warrantyView(store, warranty.id);
}

function deleteWarranty(ctx: Context) {
  const { warranty, item } = warrantyFor(ctx);
  ctx.service.store.warranties.delete(warranty.id);
  touchItem(ctx.service.store, item.id, ctx.service.nowSeconds());
  return noContent();
}

// Identifiers ---------------------------------------------------------------------------------

function identifierFor(ctx: Context) {
  const store = ctx.service.store;
  const identifier = store.identifiers.get(ctx.int("id"));
  const item = identifier ? itemById(store, identifier.item_id) : undefined;
  if (!identifier || !item) throw notFound("Identifier not found.");
  try {
    databaseFor(ctx, item.database_id);
  } catch {
    throw notFound("Identifier not found.");
  }
  return { identifier, item };
}

function readIdentifier(ctx: Context, item: ItemRecord, creating: boolean) {
  const store = ctx.service.store;
  const fields = new Fields(unwrap(ctx.body));
  const type = creating || fields.has("identifier_type") ? required(fields, store, "identifier_type", "identifier_types", item.database_id, "Identifier type") : undefined;
  const value = fields.string("identifier", "Identifier", { required: creating, max: 255 });
  fields.check();
  return { type, value };
}

function identifierView(store: Store, id: number) {
  const x = store.identifiers.get(id)!;
  return { identifier: { id: x.id, identifier_type: nameOf(store, "identifier_types", x.identifier_type_id), identifier: x.identifier } };
}

function createIdentifier(ctx: Context) {
  const { item } = itemFor(ctx, ctx.int("id"));
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const x = readIdentifier(ctx, item, true);
  const record = store.identifiers.insert({
    id: store.nextId(),
    item_id: item.id,
    identifier_type_id: resolveRef(store, x.type!, "identifier_types", item.database_id, now),
    identifier: x.value as string,
  });
  touchItem(store, item.id, now);
  return created(identifierView(store, record.id));
}

function updateIdentifier(ctx: Context) {
  const { identifier, item } = identifierFor(ctx);
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const x = readIdentifier(ctx, item, false);
  store.identifiers.update(identifier.id, {
    ...(x.type !== undefined ? { identifier_type_id: resolveRef(store, x.type, "identifier_types", item.database_id, now) } : {}),
    ...(x.value ? { identifier: x.value } : {}),
  });
  touchItem(store, item.id, now);
  return identifierView(store, identifier.id);
}

function deleteIdentifier(ctx: Context) {
  const { identifier, item } = identifierFor(ctx);
  ctx.service.store.identifiers.delete(identifier.id);
  touchItem(ctx.service.store, item.id, ctx.service.nowSeconds());
  return noContent();
}

// Loans ---------------------------------------------------------------------------------------

function loanView(store: Store, id: number) {
  const loan = store.loans.get(id)!;
  return {
    loan: {
      id: loan.id,
      borrower: nameOf(store, "borrowers", loan.borrower_id),
      loaned_on: loan.loaned_on,
      notes: loan.notes,
      returned_on: loan.returned_on,
    },
  };
}

function createLoan(ctx: Context) {
  const { item } = itemFor(ctx, ctx.int("id"));
  const store = ctx.service.store;
  const now = ctx.service.nowSeconds();
  const fields = new Fields(unwrap(ctx.body));
  const borrower = required(fields, store, "borrower", "borrowers", item.database_id, "Borrower");
  const loanedOn = readDate(fields, "loaned_on", "Loan date", { required: true });
  const notes = fields.string("notes", "Notes", { nullable: true, allowBlank: true, max: MAX_TEXT });
  if (store.loans.find({ item_id: item.id, returned_on: null })) fields.errors.push("This item is already on loan.");
  fields.check();
  const loan = store.loans.insert({
    id: store.nextId(),
    item_id: item.id,
    borrower_id: resolveRef(store, borrower!, "borrowers", item.database_id, now) as number,
    loaned_on: loanedOn as string,
    notes: notes || null,
    returned_on: null,
  });
  store.items.update(item.id, { status_id: entryNamed(store, "statuses", item.database_id, "Loaned", now), updated_at: now });
  return created(loanView(store, loan.id));
}

function returnLoan(ctx: Context) {
  const store = ctx.service.store;
  const loan = store.loans.get(ctx.int("id"));
  const item = loan ? itemById(store, loan.item_id) : undefined;
  if (!loan || !item) throw notFound("Loan not found.");
  try {
    databaseFor(ctx, item.database_id);
  } catch {
    throw notFound("Loan not found.");
  }
  // The body is {} or holds `properties`; neither carries anything this service reads.
  if (ctx.body !== undefined && !isObject(ctx.body)) throw validationFailed(["The request body must be a JSON object."]);
  if (loan.returned_on !== null) throw validationFailed(["This loan has already been returned."]);
  const now = ctx.service.nowSeconds();
  const today = new Date(ctx.service.now()).toISOString().slice(0, 10);
  store.loans.update(loan.id, { returned_on: isIsoDate(today) ? today : loan.loaned_on });
  store.items.update(item.id, { status_id: entryNamed(store, "statuses", item.database_id, "Active", now), updated_at: now });
  return loanView(store, loan.id);
}

export default [
  api.patch("/items/{id}/acquisition", upsertAcquisition),
  api.delete("/items/{id}/acquisition", deleteAcquisition),
  api.post("/items/{id}/warranties", createWarranty),
  api.patch("/warranties/{id}", updateWarranty),
  api.delete("/warranties/{id}", deleteWarranty),
  api.post("/items/{id}/identifiers", createIdentifier),
  api.patch("/identifiers/{id}", updateIdentifier),
  api.delete("/identifiers/{id}", deleteIdentifier),
  api.post("/items/{id}/loans", createLoan),
  api.patch("/loans/{id}/return", returnLoan),
];
