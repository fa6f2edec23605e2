// The ten reference lists of a database: list, create, update, delete, and for four of them the
// default entry that new items start with.
import type { Context } from "../http/context.ts";
import { notFound, validationFailed } from "../http/errors.ts";
import { created, json, noContent } from "../http/reply.ts";
import { api, type RouteDef } from "../http/router.ts";
import { Fields, unwrap } from "../http/validate.ts";
import { REFERENCE_KINDS, type ReferenceRecord } from "../store/records.ts";
import { addReference, findByName, LIST_KINDS, listOf, referenceView, type ListKind } from "../store/reference-lists.ts";
import { databaseFor, type DatabaseAccess } from "./access.ts";

const MAX_NAME = 100;

function recordFor(ctx: Context, kind: ListKind, id: number): { record: ReferenceRecord; access: DatabaseAccess } {
  const record = ctx.service.store.state.reference_lists[kind.kind].find((r) => r.id === id);
  if (!record) throw notFound(`${kind.label} not found.`);
  try {
    return { record, access: databaseFor(ctx, record.database_id) };
  } catch {
    throw notFound(`${kind.label} not found.`);
  }
}

function readFields(ctx: Context, kind: ListKind, databaseId: number, current: ReferenceRecord | null) {
  const fields = new Fields(unwrap(ctx.body));
  const name = fields.string("name", "Name", { required: current === null, max: MAX_NAME });
  const type = kind.types ? fields.oneOf("type", "Type", kind.types, { nullable: true }) : undefined;
  if (kind.logo && typeof fields.source.logo === "string") {
    // A logo is named by the signed id of an uploaded image; none is known to this service yet.
    fields.errors.push("Logo must be the signed id of an uploaded image.");
  }
  if (name) {
    const same = findByName(ctx.service.store.state, kind.kind, databaseId, name);
    if (same && same.id !== current?.id) fields.errors.push("Name has already been taken.");
  }
  fields.check();
  return { name, type, removeLogo: kind.logo && fields.has("logo") && fields.source.logo === null };
}

function list(kind: ListKind) {
  return (ctx: Context) => {
    const { database } = databaseFor(ctx, ctx.int("db"));
    const state = ctx.service.store.state;
    return { [kind.kind]: listOf(state, kind.kind, database.id).map((r) => referenceView(state, kind, r)) };
  };
}

function create(kind: ListKind) {
  return (ctx: Context) => {
    const { database } = databaseFor(ctx, ctx.int("db"));
    const { name, type } = readFields(ctx, kind, database.id, null);
    const state = ctx.service.store.state;
    const record = addReference(state, () => ctx.service.store.nextId(), kind.kind, database.id, { name: name as string, type: type ?? null }, ctx.service.nowSeconds());
    return created({ [kind.singular]: referenceView(state, kind, record) });
  };
}

function update(kind: ListKind) {
  return (ctx: Context) => {
    const { record } = recordFor(ctx, kind, ctx.int("id"));
    const { name, type, removeLogo } = readFields(ctx, kind, record.database_id, record);
    if (name) record.name = name;
    if (type !== undefined) record.type = type;
    if (removeLogo) record.logo_url = null;
    return json({ [kind.singular]: referenceView(ctx.service.store.state, kind, record) });
  };
}

// What deleting an entry does to the records that point at it.
function detach(ctx: Context, kind: ListKind, record: ReferenceRecord): void {
  const state = ctx.service.store.state;
  switch (kind.kind) {
    case "locations":
    case "conditions":
    case "statuses":
    case "owners":
    case "assignees": {
      const field = `${kind.singular}_id` as "location_id" | "condition_id" | "status_id" | "owner_id" | "assignee_id";
      for (const item of state.items) if (item[field] === record.id) item[field] = null;
      break;
    }
    case "sources":
      for (const item of state.items) if (item.acquisition?.source_id === record.id) item.acquisition.source_id = null;
      break;
    case "acquisition_types":
      for (const item of state.items) if (item.acquisition?.acquisition_type_id === record.id) item.acquisition.acquisition_type_id = null;
      break;
    case "warranty_types":
      if (state.warranties.some((w) => w.warranty_type_id === record.id)) {
        throw validationFailed(["Remove the warranties of this type before deleting it."]);
      }
      break;
    case "identifier_types":
      state.identifiers = state.identifiers.filter((x) => x.identifier_type_id !== record.id);
      break;
    case "borrowers":
      if (state.loans.some((l) => l.borrower_id === record.id && l.returned_on === null)) {
        throw validationFailed(["This borrower still has an item on loan. Mark it as returned first."]);
      }
      state.loans = state.loans.filter((l) => l.borrower_id !== record.id);
      break;
  }
}

function destroy(kind: ListKind) {
  return (ctx: Context) => {
    const { record } = recordFor(ctx, kind, ctx.int("id"));
    detach(ctx, kind, record);
    const records = ctx.service.store.state.reference_lists[kind.kind];
    records.splice(records.indexOf(record), 1);
    return noContent();
  };
}

function setDefault(kind: ListKind, on: boolean) {
  return (ctx: Context) => {
    const { record } = recordFor(ctx, kind, ctx.int("id"));
    if (on) {
      for (const other of ctx.service.store.state.reference_lists[kind.kind]) {
        if (other.database_id === record.database_id) other.default = false;
      }
    }
    record.default = on;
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
