// The ten reference lists of a database: list, create, update, delete, and for four of them the
// default entry that new items start with.
import type { Context } from "../http/context.ts";
import { notFound, validationFailed } from "../http/errors.ts";
import { created, json, noContent } from "../http/reply.ts";
import { api, type RouteDef } from "../http/router.ts";
import { Fields, unwrap } from "../http/validate.ts";
import { REFERENCE_KINDS, type ReferenceRecord } from "../store/records.ts";
import { addReference, findByName, LIST_KINDS, listOf, referenceOf, referenceView, type ListKind } from "../store/reference-lists.ts";
import { attachUpload, fileUrl } from "../store/uploads.ts";
import { databaseFor, type DatabaseAccess } from "./access.ts";

const MAX_NAME = 100;

function recordFor(ctx: Context, kind: ListKind, id: number): { record: ReferenceRecord; access: DatabaseAccess } {
  const record = referenceOf(ctx.service.store, kind.kind, id);
  if (!record) throw notFound(`${kind.label} not found.`);
  try {
    return { record, access: databaseFor(ctx, record.database_id) };
  } catch {
    throw notFound(`${kind.label} not found.`);
  }
}

const LOGO_SENTENCE = "Logo must be the signed id of an image uploaded to this database.";

/**
 * A source's logo: the signed id of an unattached image upload of the same database (attached by
 * this write), or null to remove it; undefined leaves it as it is. Stored as the file's address
 * on this service without the origin, which the views add.
 */
function readLogo(ctx: Context, databaseId: number, value: unknown): string | null {
  if (value === null) return null;
  const upload = attachUpload(ctx.service.store, databaseId, "image", value, ctx.service.nowSeconds());
  if (typeof upload === "string") throw validationFailed([LOGO_SENTENCE]);
  return fileUrl("", upload);
}

function readFields(ctx: Context, kind: ListKind, databaseId: number, current: ReferenceRecord | null) {
  const fields = new Fields(unwrap(ctx.body));
  const name = fields.string("name", "Name", { required: current === null, max: MAX_NAME });
  const type = kind.types ? fields.oneOf("type", "Type", kind.types, { nullable: true }) : undefined;
  const logoGiven = kind.logo && fields.has("logo");
  const logoValue = logoGiven ? fields.source.logo : undefined;
  if (logoGiven && logoValue !== null && (typeof logoValue !== "string" || logoValue === "")) fields.errors.push(LOGO_SENTENCE);
  if (name) {
    const same = findByName(ctx.service.store, kind.kind, databaseId, name);
    if (same && same.id !== current?.id) fields.errors.push("Name has already been taken.");
  }
  fields.check();
  // Only a write that is otherwise valid attaches the upload.
  const logo = logoGiven ? readLogo(ctx, databaseId, logoValue) : undefined;
  return { name, type, logo };
}

function list(kind: ListKind) {
  return (ctx: Context) => {
    const { database } = databaseFor(ctx, ctx.int("db"));
    const store = ctx.service.store;
    const origin = ctx.service.authOrigin();
    return { [kind.kind]: listOf(store, kind.kind, database.id).map((r) => referenceView(store, kind, r, origin)) };
  };
}

function create(kind: ListKind) {
  return (ctx: Context) => {
    const { database } = databaseFor(ctx, ctx.int("db"));
    const { name, type, logo } = readFields(ctx, kind, database.id, null);
    const store = ctx.service.store;
    const record = addReference(store, kind.kind, database.id, { name: name as string, type: type ?? null, logo_url: logo ?? null }, ctx.service.nowSeconds());
    return created({ [kind.singular]: referenceView(store, kind, record, ctx.service.authOrigin()) });
  };
}

function update(kind: ListKind) {
  return (ctx: Context) => {
    const { record } = recordFor(ctx, kind, ctx.int("id"));
    const { name, type, logo } = readFields(ctx, kind, record.database_id, record);
    if (name) record.name = name;
    if (type !== undefined) record.type = type;
    if (logo !== undefined) record.logo_url = logo;
    ctx.service.store.references.update(record.id, record);
    return json({ [kind.singular]: referenceView(ctx.service.store, kind, record, ctx.service.authOrigin()) });
  };
}

// What deleting an entry does to the records that point at it: the foreign keys clear item fields
// and acquisitions, and take identifiers and loans along; two kinds are refused while in use.
function refuseInUse(ctx: Context, kind: ListKind, record: ReferenceRecord): void {
  const store = ctx.service.store;
  if (kind.kind === "warranty_types" && store.warranties.count({ warranty_type_id: record.id }) > 0) {
    throw validationFailed(["Remove the warranties of this type before deleting it."]);
  }
  if (kind.kind === "borrowers" && store.loans.count({ borrower_id: record.id, returned_on: null }) > 0) {
    throw validationFailed(["This borrower still has an item on loan. Mark it as returned first."]);
  }
}

function destroy(kind: ListKind) {
  return (ctx: Context) => {
    const { record } = recordFor(ctx, kind, ctx.int("id"));
    refuseInUse(ctx, kind, record);
    ctx.service.store.references.delete(record.id);
    return noContent();
  };
}

function setDefault(kind: ListKind, on: boolean) {
  return (ctx: Context) => {
    const { record } = recordFor(ctx, kind, ctx.int("id"));
    const store = ctx.service.store;
    if (on) {
      store.references.statement(`UPDATE reference_entries SET "default" = 0 WHERE database_id = ? AND kind = ?`).run(record.database_id, kind.kind);
    }
    store.references.update(record.id, { default: on });
    return noContent();
  };
}

function routesOf(kind: ListKind): RouteDef[] {
  const routes = [
    api.get(`/databases/{db}/${kind.kind}`, list(kind)),
    api.post(`/databases/{db}/${kind.kind}`, create(kind)),
    api.patch(`/${kind.kind}/{id}`, update(kind)),
    api.delete(`/${kind.kind}/{id}`, destroy(kind)),
  ];
  if (kind.hasDefault) {
    routes.push(api.patch(`/${kind.kind}/{id}/default`, setDefault(kind, true)));
    routes.push(api.delete(`/${kind.kind}/{id}/default`, setDefault(kind, false)));
  }
  return routes;
}

export default REFERENCE_KINDS.flatMap((kind) => routesOf(LIST_KINDS[kind]));
